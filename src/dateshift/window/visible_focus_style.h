#pragma once

#include <QProxyStyle>

class QWidget;

namespace quorvel {

// The application's own style, but with a keyboard focus frame in a colour that stands out from
// the background: Fusion draws it as a faint tint of the highlight, which vanishes in dark themes
// such as Adwaita-dark.
class VisibleFocusStyle : public QProxyStyle {
    Q_OBJECT

public:
    VisibleFocusStyle();

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;

    // The ring's colour: the palette's highlight, made to stand out from what the ring is drawn on.
    static QColor ringColour(const QPalette& palette, const QWidget* widget);
};

// Gives `window` and every widget inside it the style.
void showFocusVisibly(QWidget& window);

}  // namespace quorvel
