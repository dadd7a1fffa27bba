/*
 * A tool button painted with its current colour. Clicking opens the colour dialog with an alpha
 * channel. A new, valid pick goes through choose, which repaints and emits colorChosen; setColor
 * only repaints.
 */
#include "editor/window/color_well.h"

#include <QColorDialog>
#include <QPainter>
#include <QStyleOptionToolButton>
#include <QStylePainter>

namespace quorvel {

ColorWell::ColorWell(QColor color, QWidget* parent) : QToolButton(parent), current(color) {
    connect(this, &QToolButton::clicked, this, &ColorWell::openDialog);
}

void ColorWell::setColor(QColor color) {
    current = color;
    update();
}

void ColorWell::choose(QColor color) {
    setColor(color);
    emit colorChosen();
}

void ColorWell::openDialog() {
    const QColor picked = QColorDialog::getColor(current, window(), QString(), QColorDialog::ShowAlphaChannel);
    // An invalid colour is what the dialog returns when cancelled; picking the colour already
    // shown emits nothing.
    if (picked.isValid() && picked != current) {
        choose(picked);
    }
}

void ColorWell::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionToolButton option;
    initStyleOption(&option);
    // The standard button is drawn first, so its hover and pressed looks stay underneath the
    // colour swatch.
    painter.drawComplexControl(QStyle::CC_ToolButton, option);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(palette().color(QPalette::Mid));
    painter.setBrush(current);
    painter.drawRoundedRect(QRectF(rect()).adjusted(4.5, 4.5, -4.5, -4.5), 2, 2);
}

}  // namespace quorvel
