/*
 * Handles cropping on the canvas. cropToBox rounds the pending crop box to whole pixels, cuts the
 * picture to them and shifts every annotation by the cut's offset under one undo step. cancelCrop
 * only drops the box. replaceImage swaps in a picture and resets the caches built from the old
 * one. drawCropBox paints the box while it is being dragged.
 */
#include "editor/canvas_view.h"

#include "editor/qt_conversions.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

namespace quorvel {
namespace {

// The whole pixels of `box` within `picture`: its edges rounded to the nearest pixel.
QRect wholePixels(const Rect& box, const QRect& picture) {
    const QPoint topLeft(static_cast<int>(std::lround(box.minX())), static_cast<int>(std::lround(box.minY())));
    const QPoint bottomRight(static_cast<int>(std::lround(box.maxX())), static_cast<int>(std::lround(box.maxY())));
    // QRect built from two corners includes both, hence the minus one. A box from 10.4 to 20.6
    // rounds to 10 and 21, which gives pixels 10 to 20, 11 wide.
    return QRect(topLeft, bottomRight - QPoint(1, 1)).intersected(picture);
}

}  // namespace

bool CanvasView::cropToBox() {
    if (!crop) {
        return false;
    }
    const QRect area = wholePixels(*crop, base.rect());
    crop.reset();
    // The box is cleared first. An empty area or the whole picture leaves nothing to cut, but the
    // call still reports that a crop was pending.
    if (area.isEmpty() || area == base.rect()) {
        update();
        return true;
    }
    // Any open text edit is ended before the undo snapshot is taken.
    commitTextEditing();
    pushUndo();
    // The crop's top-left corner becomes the new origin for every annotation.
    const Point shift{static_cast<double>(-area.x()), static_cast<double>(-area.y())};
    for (const AnnotationPtr& annotation : annotations) {
        annotation->p1 = annotation->p1 + shift;
        annotation->p2 = annotation->p2 + shift;
    }
    replaceImage(base.copy(area));
    selection.reset();
    emit canvasSelectionDidChange();
    emit canvasDidChange();
    return true;
}

void CanvasView::cancelCrop() {
    if (crop) {
        crop.reset();
        update();
    }
}

void CanvasView::replaceImage(QImage image) {
    // The item's bounding rect follows the image size, so the scene must be told before it
    // changes.
    prepareGeometryChange();
    base = std::move(image);
    base.setDevicePixelRatio(1);
    screenCache = CanvasScreenCache(QPixmap::fromImage(base));
    // Redaction patches were made from the old pixels.
    redactions.clear();
    update();
}

// The picture outside the box is dimmed, the box outlined like a selection.
void CanvasView::drawCropBox(QPainter& painter, const Rect& box) const {
    painter.save();
    QPainterPath outside;
    outside.addRect(boundingRect());
    // With the path's default odd-even fill, the inner box stays unfilled, so only the picture
    // outside it is dimmed.
    outside.addRect(toQRectF(box));
    painter.fillPath(outside, QColor(0, 0, 0, 110));
    painter.setBrush(Qt::NoBrush);
    // A width of 1 / magnification is one screen pixel at any zoom.
    painter.setPen(QPen(Qt::white, 1 / magnification(), Qt::DashLine));
    painter.drawRect(toQRectF(box));
    painter.restore();
}

}  // namespace quorvel
