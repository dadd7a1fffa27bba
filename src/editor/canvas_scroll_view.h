#pragma once

#include <QGraphicsView>

namespace quorvel {

class CanvasView;

// The zoomable, scrollable view around a canvas: its transform is the magnification, and a canvas
// smaller than the viewport sits in the middle of it on either axis. Ctrl with the wheel and a pinch
// on a touchpad zoom about the pointer.
class CanvasScrollView : public QGraphicsView {
    Q_OBJECT

public:
    static constexpr double minimumMagnification = 0.1;
    static constexpr double maximumMagnification = 8;
    // One wheel notch zooms by the same step as Zoom In.
    static constexpr double wheelStep = 1.25;

    // Takes the canvas into the view's own scene.
    explicit CanvasScrollView(CanvasView* canvas, QWidget* parent = nullptr);

    CanvasView* canvas() const { return canvasItem; }
    double magnification() const;
    // Kept between the two limits; zooms about the middle of the viewport.
    void setMagnification(double magnification);
    // The same, keeping the canvas point under `viewportPoint` where it is, as far as scrolling allows.
    void zoomAround(double magnification, QPointF viewportPoint);

signals:
    void magnificationChanged();

protected:
    void wheelEvent(QWheelEvent* event) override;
    bool viewportEvent(QEvent* event) override;

private:
    CanvasView* canvasItem;
};

}  // namespace quorvel
