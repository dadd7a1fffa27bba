#include "editor/canvas_scroll_view.h"

#include "editor/canvas_view.h"

#include <QGraphicsScene>

#include <algorithm>

namespace quorvel {

CanvasScrollView::CanvasScrollView(CanvasView* canvas, QWidget* parent)
    : QGraphicsView(parent), canvasItem(canvas) {
    auto* scene = new QGraphicsScene(this);
    scene->addItem(canvas);
    scene->setSceneRect(canvas->boundingRect());
    setScene(scene);
    setAlignment(Qt::AlignCenter);
    setFrameShape(QFrame::NoFrame);
    setBackgroundBrush(QColor::fromRgbF(0.16f, 0.16f, 0.16f));
    setTransformationAnchor(QGraphicsView::AnchorViewCenter);
    setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
    canvas->setFocus();
}

double CanvasScrollView::magnification() const { return transform().m11(); }

void CanvasScrollView::setMagnification(double magnification) {
    const double m = std::clamp(magnification, minimumMagnification, maximumMagnification);
    setTransform(QTransform::fromScale(m, m));
    // Decorations keep their on-screen size, so they change with the zoom.
    canvasItem->update();
}

}  // namespace quorvel
