#pragma once

#include <QGraphicsView>

namespace quorvel {

class CanvasView;

// The zoomable, scrollable view around a canvas: its transform is the magnification, and a canvas
// smaller than the viewport sits in the middle of it on either axis.
class CanvasScrollView : public QGraphicsView {
    Q_OBJECT

public:
    static constexpr double minimumMagnification = 0.1;
    static constexpr double maximumMagnification = 8;

    // Takes the canvas into the view's own scene.
    explicit CanvasScrollView(CanvasView* canvas, QWidget* parent = nullptr);

    CanvasView* canvas() const { return canvasItem; }
    double magnification() const;
    // Kept between the two limits; zooms about the middle of the viewport.
    void setMagnification(double magnification);

private:
    CanvasView* canvasItem;
};

}  // namespace quorvel
