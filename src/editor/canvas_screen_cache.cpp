/*
 * Keeps the canvas image and its annotation layers rendered at the screen's pixel size, so
 * repaints below 1:1 copy pixmaps instead of resampling and redrawing. `draw` chooses a path on
 * each call. A rotating transform, an empty size, or a device size not smaller than the source
 * sends it to `drawDirectly`, which drops every cached pixmap and paints everything through the
 * painter. Otherwise `scaledSource` is remade only when the pixel size changes, and `refresh`
 * rebuilds a layer only when its size or key differs. `between` is painted live every time.
 */
#include "editor/canvas_screen_cache.h"

#include <QPainter>

#include <cmath>

namespace quorvel {
namespace {

// Copies `picture`, made with exactly the device's pixels of `device`, so that each of its pixels lands
// on one device pixel: without the world transform only the device's own scale and offset remain.
void placeOnDevice(QPainter& painter, const QRectF& device, QPixmap& picture) {
    // The save/restore pair gives the caller its world transform back after the reset.
    painter.save();
    painter.resetTransform();
    const QTransform bare = painter.deviceTransform();
    // On a 2x screen m11 is 2, so an 800-pixel picture spans 400 logical units, which is 800
    // device pixels: one to one.
    picture.setDevicePixelRatio(bare.m11());
    // Rounding the corner in device space and mapping it back keeps the copy on whole device
    // pixels, where a fractional offset would blur it.
    painter.drawPixmap(bare.inverted().map(QPointF(std::round(device.x()), std::round(device.y()))), picture);
    painter.restore();
}

}  // namespace

void CanvasScreenCache::draw(QPainter& painter, const QRectF& target, const QRectF& visible, const Layer& below,
                             const std::function<void(QPainter&)>& between, const Layer& above) {
    const QTransform full = painter.deviceTransform();
    const QRectF device = full.mapRect(target);
    // `toSize` rounds, so a device width of 799.6 becomes 800 pixels.
    const QSize pixels = device.size().toSize();
    // A 5120-pixel-wide source shown 2560 device pixels wide is cached. At 5120 or more, or under
    // rotation, which an axis-aligned pixmap cannot follow, it is drawn directly.
    if (full.isRotating() || pixels.isEmpty() || pixels.width() >= source.width() ||
        pixels.height() >= source.height()) {
        drawDirectly(painter, target, visible, below, between, above);
        return;
    }
    // Scrolling keeps the size, so only a zoom or a resize resamples.
    if (scaledSource.size() != pixels) {
        scaledSource = source.scaled(pixels, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    // Only the layer below carries the image, on white; the one above stays transparent so the
    // lower layer shows through.
    refresh(belowLayer, pixels, target, below, true);
    placeOnDevice(painter, device, belowLayer.picture);
    between(painter);
    if (above.needsBackdrop) {
        above.paint(painter, visible);
    } else if (!above.isEmpty) {
        refresh(aboveLayer, pixels, target, above, false);
        placeOnDevice(painter, device, aboveLayer.picture);
    }
}

// Enlarged, the image is sampled only where it shows; nothing is kept.
void CanvasScreenCache::drawDirectly(QPainter& painter, const QRectF& target, const QRectF& visible,
                                     const Layer& below, const std::function<void(QPainter&)>& between,
                                     const Layer& above) {
    // Default `Cached` values have no key, so after this the next cached draw rebuilds both
    // layers.
    scaledSource = QPixmap();
    belowLayer = {};
    aboveLayer = {};
    painter.fillRect(target, Qt::white);
    painter.save();
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawPixmap(target, source, source.rect());
    painter.restore();
    below.paint(painter, visible);
    between(painter);
    above.paint(painter, visible);
}

void CanvasScreenCache::refresh(Cached& cached, QSize pixels, const QRectF& target, const Layer& layer,
                                bool withImage) {
    // An empty key never equals a layer's key, so a cleared layer is always redrawn.
    if (cached.picture.size() == pixels && cached.key == layer.key) {
        return;
    }
    cached.picture = QPixmap(pixels);
    cached.picture.fill(withImage ? Qt::white : Qt::transparent);
    QPainter painter(&cached.picture);
    if (withImage) {
        painter.drawPixmap(0, 0, scaledSource);
    }
    // Maps canvas space onto the pixmap: a 1000×500 target into 500×250 pixels scales by 0.5, and
    // the translation puts the target's corner at the origin.
    painter.scale(pixels.width() / target.width(), pixels.height() / target.height());
    painter.translate(-target.topLeft());
    // The empty rect asks for every annotation, because the picture is reused while other parts
    // scroll into view.
    layer.paint(painter, QRectF());
    cached.key = layer.key;
}

}  // namespace quorvel
