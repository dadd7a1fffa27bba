#include "dateshift/window/visible_focus_style.h"

#include "dateshift/window/focus_ring_colour.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QPainter>
#include <QStyleFactory>
#include <QStyleOption>
#include <QWidget>

namespace quorvel {
namespace {

constexpr qreal ringWidth = 2;

Rgb rgbOf(const QColor& colour) { return {colour.red(), colour.green(), colour.blue()}; }

}  // namespace

VisibleFocusStyle::VisibleFocusStyle() : QProxyStyle(QStyleFactory::create(QApplication::style()->name())) {}

QColor VisibleFocusStyle::ringColour(const QPalette& palette, const QWidget* widget) {
    // Buttons and boxes are drawn on the window; a focused cell on the view's base.
    const QPalette::ColorRole ground = qobject_cast<const QAbstractItemView*>(widget) != nullptr ? QPalette::Base : QPalette::Window;
    const Rgb ring = focusRingColour(rgbOf(palette.color(QPalette::Highlight)), rgbOf(palette.color(ground)));
    return {ring.red, ring.green, ring.blue};
}

void VisibleFocusStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                                      const QWidget* widget) const {
    // The ring stands in for the focus frame only where the keyboard moved the focus, as Fusion's
    // own frame does; a focused text field shows it whichever way it got the focus.
    const bool focusFrame = element == PE_FrameFocusRect && (option->state & State_KeyboardFocusChange);
    const bool focusedField = element == PE_FrameLineEdit && (option->state & State_HasFocus);
    if (!focusFrame) QProxyStyle::drawPrimitive(element, option, painter, widget);
    if (!focusFrame && !focusedField) return;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing, true);
    painter->setPen(QPen(ringColour(option->palette, widget), ringWidth));
    painter->setBrush(Qt::NoBrush);
    const qreal half = ringWidth / 2;
    painter->drawRoundedRect(QRectF(option->rect).adjusted(half, half, -half, -half), 3, 3);
    painter->restore();
}

void showFocusVisibly(QWidget& window) {
    // One for the whole program: widgets do not own their style, and it must outlive all of them.
    static auto* const style = new VisibleFocusStyle;
    window.setStyle(style);
    for (QWidget* widget : window.findChildren<QWidget*>()) widget->setStyle(style);
}

}  // namespace quorvel
