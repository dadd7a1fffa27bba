/*
 * A QGraphicsView that builds its own scene around one canvas item and keeps the scene rect equal
 * to the canvas bounds. Its transform is a uniform scale that serves as the magnification. Every
 * zoom goes through `setMagnification`, which clamps the value and repaints the canvas.
 * `zoomAround` wraps it to pin a viewport point, and both Ctrl+wheel and touchpad pinches go
 * through `zoomAround`.
 */
#include "editor/canvas_scroll_view.h"

#include "editor/canvas_view.h"

#include <QGraphicsScene>
#include <QNativeGestureEvent>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>
#include <cmath>

namespace quorvel {

CanvasScrollView::CanvasScrollView(CanvasView* canvas, QWidget* parent)
    : QGraphicsView(parent), canvasItem(canvas) {
    // The view parents the scene, so the scene is deleted with the view.
    auto* scene = new QGraphicsScene(this);
    scene->addItem(canvas);
    scene->setSceneRect(canvas->boundingRect());
    setScene(scene);
    // A crop, or undoing one, gives the canvas another size.
    connect(canvas, &CanvasView::canvasDidChange, scene, [scene, canvas] {
        if (scene->sceneRect() != canvas->boundingRect()) {
            scene->setSceneRect(canvas->boundingRect());
        }
    });
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(QColor::fromRgbF(0.16f, 0.16f, 0.16f));
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    canvas->setFocus();
}

// `setMagnification` always sets equal x and y scales, so m11 stands for both axes.
double CanvasScrollView::magnification() const { return transform().m11(); }

void CanvasScrollView::setMagnification(double magnification) {
    // For example, 12 becomes 8 and 0.05 becomes 0.1.
    const double m = std::clamp(magnification, minimumMagnification, maximumMagnification);
    setTransform(QTransform::fromScale(m, m));
    // Decorations keep their on-screen size, so they change with the zoom.
    canvasItem->update();
    emit magnificationChanged();
}

void CanvasScrollView::zoomAround(double magnification, QPointF viewportPoint) {
    // The scene point under `viewportPoint` before zooming.
    const QPointF fixed = viewportTransform().inverted().map(viewportPoint);
    const ViewportAnchor anchor = transformationAnchor();
    // With no anchor, the transform change does not scroll on its own; the scroll correction below
    // does the anchoring, and the previous anchor is put back afterwards.
    setTransformationAnchor(NoAnchor);
    setMagnification(magnification);
    setTransformationAnchor(anchor);
    // If the fixed point now lands 50 pixels right of where it was, the horizontal bar moves 50 to
    // bring it back.
    const QPointF drift = viewportTransform().map(fixed) - viewportPoint;
    horizontalScrollBar()->setValue(horizontalScrollBar()->value() + static_cast<int>(std::lround(drift.x())));
    verticalScrollBar()->setValue(verticalScrollBar()->value() + static_cast<int>(std::lround(drift.y())));
}

void CanvasScrollView::wheelEvent(QWheelEvent* event) {
    if (!event->modifiers().testFlag(Qt::ControlModifier)) {
        QGraphicsView::wheelEvent(event);
        return;
    }
    // A standard notch is 120 in `angleDelta`, and the power makes steps multiply: two notches
    // give 1.25² = 1.5625, a negative delta zooms out, and fractional deltas give fractional
    // steps.
    const double notches = event->angleDelta().y() / 120.0;
    zoomAround(magnification() * std::pow(wheelStep, notches), event->position());
    event->accept();
}

bool CanvasScrollView::viewportEvent(QEvent* event) {
    if (event->type() == QEvent::NativeGesture) {
        const auto* gesture = static_cast<QNativeGestureEvent*>(event);
        // Other native gestures fall through to the base class.
        if (gesture->gestureType() == Qt::ZoomNativeGesture) {
            // The gesture reports how much the fingers' distance grew since its last event.
            zoomAround(magnification() * (1 + gesture->value()), gesture->position());
            return true;
        }
    }
    return QGraphicsView::viewportEvent(event);
}

}  // namespace quorvel
