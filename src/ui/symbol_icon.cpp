/*
 * Renders a resource SVG into 16-point pixmaps at ratios 1 and 2 and recolours them to the
 * palette's button-text colour, for both the normal and the disabled state. It gathers them into
 * one icon, and a missing resource gives a transparent blank instead.
 */
#include "ui/symbol_icon.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QPixmap>
#include <QSvgRenderer>

namespace quorvel {
namespace {

constexpr int symbolSize = 16;

QPixmap tinted(QSvgRenderer& renderer, double devicePixelRatio, const QColor& color) {
    const int pixels = static_cast<int>(symbolSize * devicePixelRatio);
    QPixmap pixmap(pixels, pixels);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    renderer.render(&painter);
    // SourceIn keeps the fill only where the SVG left paint, so the shape takes the colour and
    // keeps its edge alpha.
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(pixmap.rect(), color);
    painter.end();
    pixmap.setDevicePixelRatio(devicePixelRatio);
    return pixmap;
}

}  // namespace

QIcon symbolIcon(const QString& name, QSize blankSize) {
    QSvgRenderer renderer(QStringLiteral(":/icons/%1.svg").arg(name));
    if (!renderer.isValid()) {
        QPixmap blank(blankSize);
        blank.fill(Qt::transparent);
        return QIcon(blank);
    }
    const QPalette palette = QApplication::palette();
    QIcon icon;
    for (const double ratio : {1.0, 2.0}) {
        icon.addPixmap(tinted(renderer, ratio, palette.color(QPalette::Active, QPalette::ButtonText)), QIcon::Normal);
        icon.addPixmap(tinted(renderer, ratio, palette.color(QPalette::Disabled, QPalette::ButtonText)), QIcon::Disabled);
    }
    return icon;
}

}  // namespace quorvel
