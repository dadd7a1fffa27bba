#include "editor/annotation_drawing.h"
#include "editor/canvas_view.h"
#include "editor/large_image.h"
#include "editor/qt_conversions.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>

namespace quorvel {
namespace {

QColor accentColor(double alpha) {
    QColor color = QApplication::palette().color(QPalette::Highlight);
    color.setAlphaF(static_cast<float>(alpha));
    return color;
}

// A hairline of one screen point, dashed 4 on and 3 off on screen at magnification m.
QPen dashedOutlinePen(const QColor& color, double m) {
    QPen pen(color, 1 / m, Qt::CustomDashLine, Qt::FlatCap, Qt::MiterJoin);
    pen.setDashPattern({4, 3});  // in units of the pen's width
    pen.setDashOffset(0);
    return pen;
}

}  // namespace

void CanvasView::paint(QPainter* painter, const QStyleOptionGraphicsItem*, QWidget*) {
    const QRectF canvasBounds = boundingRect();
    // Transparent parts of the image show the white beneath them on screen; export keeps them transparent.
    painter->fillRect(canvasBounds, Qt::white);
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(canvasBounds, basePixmap, basePixmap.rect());
    drawAnnotations(*painter);
    if (textItem != nullptr && edited) {
        drawEditingOutline(*painter, *edited);
    } else if (selection) {
        drawSelectionChrome(*painter, *selection);
    }
}

void CanvasView::drawAnnotations(QPainter& painter) const {
    for (const auto& annotation : annotations) {
        if (annotation != edited) {  // the text overlay shows the one being edited
            draw(*annotation, painter, scale);
        }
    }
}

void CanvasView::drawSelectionChrome(QPainter& painter, const Annotation& annotation) const {
    const double m = magnification();
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(dashedOutlinePen(accentColor(0.9), m));
    painter.drawRect(toQRectF(annotation.bounds(scale).insetBy(2, 2)));
    const double side = 8 / m;
    painter.setPen(QPen(accentColor(1), 1 / m));
    painter.setBrush(Qt::white);
    for (const Point& handle : annotation.handlePoints()) {
        painter.drawRect(QRectF(handle.x - side / 2, handle.y - side / 2, side, side));
    }
    painter.restore();
}

void CanvasView::drawEditingOutline(QPainter& painter, const Annotation& annotation) const {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setBrush(Qt::NoBrush);
    painter.setPen(dashedOutlinePen(accentColor(1), magnification()));
    painter.drawRect(toQRectF(annotation.normalizedRect().insetBy(-2, -2)));
    painter.restore();
}

std::optional<QImage> CanvasView::renderedImage() {
    commitTextEditing();
    QImage image = newLargeImage(base.size(), QImage::Format_RGBA8888_Premultiplied);
    QPainter painter;
    if (image.isNull() || !painter.begin(&image)) {
        return std::nullopt;
    }
    // Copying the pixels (rather than blending them) keeps transparent parts transparent.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(0, 0, base);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    drawAnnotations(painter);
    painter.end();
    return image;
}

}  // namespace quorvel
