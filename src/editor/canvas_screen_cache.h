#pragma once

#include <QPixmap>
#include <QRectF>

#include <cstddef>
#include <functional>
#include <optional>

class QPainter;

namespace quorvel {

// The canvas's picture at the screen's resolution, kept between repaints. While the canvas is shown
// smaller than its pixels, the image is resampled once per zoom, and the annotations below and above
// the selection are drawn once into two layers with it; a repaint while the selection is dragged
// then copies the layers and draws only the selection. Resampling a 5K image and drawing hundreds of
// annotations on every repaint would take tens of milliseconds. At larger zooms everything is drawn
// directly, and only what may show.
class CanvasScreenCache {
public:
    CanvasScreenCache() = default;
    explicit CanvasScreenCache(QPixmap image) : source(std::move(image)) {}

    // Annotations drawn in canvas space: `key` changes whenever what they show changes; `paint` draws
    // those that may show in `visible`, or all of them when it is empty. A layer that blends with what
    // lies below it (`needsBackdrop`) is drawn directly over the rest every time, never kept on its own.
    struct Layer {
        bool isEmpty;
        bool needsBackdrop;
        std::size_t key;
        std::function<void(QPainter&, const QRectF& visible)> paint;
    };

    // Draws the image on white, then `below`, `between` and `above`, into `target`: the canvas's bounds
    // in the painter's coordinates. `visible` is the part being repainted.
    void draw(QPainter& painter, const QRectF& target, const QRectF& visible, const Layer& below,
              const std::function<void(QPainter&)>& between, const Layer& above);

private:
    struct Cached {
        QPixmap picture;
        std::optional<std::size_t> key;
    };

    void drawDirectly(QPainter& painter, const QRectF& target, const QRectF& visible, const Layer& below,
                      const std::function<void(QPainter&)>& between, const Layer& above);
    void refresh(Cached& cached, QSize pixels, const QRectF& target, const Layer& layer, bool withImage);

    QPixmap source;
    QPixmap scaledSource;
    Cached belowLayer;
    Cached aboveLayer;
};

}  // namespace quorvel
