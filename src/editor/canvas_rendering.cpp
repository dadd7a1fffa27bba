#include "editor/annotation_drawing.h"
#include "editor/canvas_view.h"
#include "editor/large_image.h"
#include "editor/qt_conversions.h"

#include <QApplication>
#include <QPainter>
#include <QPalette>
#include <QStyleOptionGraphicsItem>

#include <algorithm>
#include <functional>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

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

// Changes whenever drawing these annotations, less `skipped`, would: identity, geometry, style, text.
std::size_t fingerprint(AnnotationList::const_iterator first, AnnotationList::const_iterator last,
                        const AnnotationPtr& skipped) {
    std::size_t seed = 0;
    const auto mix = [&seed](std::size_t value) { seed ^= value + 0x9e3779b97f4a7c15ULL + (seed << 6) + (seed >> 2); };
    for (auto it = first; it != last; ++it) {
        if (*it == skipped) {
            continue;
        }
        const Annotation& a = **it;
        mix(std::hash<const void*>{}(it->get()));
        mix(static_cast<std::size_t>(a.kind));
        for (const double value : {a.p1.x, a.p1.y, a.p2.x, a.p2.y, a.lineWidth, a.fontSize}) {
            mix(std::hash<double>{}(value));
        }
        mix(static_cast<std::size_t>(a.color.red) << 24 | static_cast<std::size_t>(a.color.green) << 16 |
            static_cast<std::size_t>(a.color.blue) << 8 | a.color.alpha);
        mix(std::hash<std::string>{}(a.text));
    }
    return seed;
}

// A highlighter multiplies what lies below it, so it cannot be drawn into a layer of its own.
bool needsBackdrop(AnnotationList::const_iterator first, AnnotationList::const_iterator last) {
    return std::any_of(first, last, [](const AnnotationPtr& a) { return a->kind == Annotation::Kind::highlighter; });
}

// The patch replaces the picture's pixels, whatever lies in them.
void drawPatch(QPainter& painter, const RedactionPatch& patch) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    painter.drawImage(patch.area.topLeft(), patch.pixels);
    painter.restore();
}

}  // namespace

void CanvasView::paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget*) {
    redactions.prepare(annotations, base, scale);
    // The selection is drawn apart from the others, which the screen cache keeps between repaints.
    const auto split = std::find(annotations.cbegin(), annotations.cend(), selection);
    const auto aboveSelection = split == annotations.cend() ? split : std::next(split);
    const auto layer = [this](AnnotationList::const_iterator first, AnnotationList::const_iterator last) {
        return CanvasScreenCache::Layer{first == last, needsBackdrop(first, last), fingerprint(first, last, edited),
                                        [this, first, last](QPainter& p, const QRectF& visible) {
                                            drawAnnotations(p, first, last, visible);
                                        }};
    };
    // Transparent parts of the image show white beneath them on screen; export keeps them transparent.
    screenCache.draw(
        *painter, boundingRect(), option->exposedRect, layer(annotations.cbegin(), split),
        [&](QPainter& p) { drawAnnotations(p, split, aboveSelection, option->exposedRect); },
        layer(aboveSelection, annotations.cend()));
    if (crop) {
        drawCropBox(*painter, *crop);
    }
    if (textItem != nullptr && edited) {
        drawEditingOutline(*painter, *edited);
    } else if (selection) {
        drawSelectionChrome(*painter, *selection);
    }
}

void CanvasView::drawAnnotations(QPainter& painter, AnnotationList::const_iterator first,
                                 AnnotationList::const_iterator last, const QRectF& visible) const {
    for (auto it = first; it != last; ++it) {
        const Annotation& annotation = **it;
        if (*it == edited) {  // the text overlay shows the one being edited
            continue;
        }
        if (!visible.isEmpty() && !visible.intersects(paintedArea(annotation, scale))) {
            continue;
        }
        if (!annotation.isRedaction()) {
            draw(annotation, painter, scale);
        } else if (const RedactionPatch* patch = redactions.find(annotation, base.size())) {
            drawPatch(painter, *patch);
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
    redactions.prepare(annotations, base, scale);
    QImage image = newLargeImage(base.size(), QImage::Format_RGBA8888_Premultiplied);
    if (image.isNull()) {
        return std::nullopt;
    }
    // Horizontal bands are drawn at once, one per core: copying and painting a 5K bitmap is more than
    // one core does quickly. Each band draws only the annotations that may reach into it.
    const int height = image.height();
    const int cores = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    const int bands = std::clamp(height / 256, 1, cores);
    std::vector<char> drawn(static_cast<std::size_t>(bands), 0);
    const auto drawBand = [&](int i) {
        const int top = height * i / bands;
        const int rows = height * (i + 1) / bands - top;
        QImage band(image.bits() + static_cast<qsizetype>(top) * image.bytesPerLine(), image.width(), rows,
                    image.bytesPerLine(), image.format());
        QPainter painter;
        if (!painter.begin(&band)) {
            return;
        }
        painter.translate(0, -top);
        // Copying the pixels (rather than blending them) keeps transparent parts transparent.
        painter.setCompositionMode(QPainter::CompositionMode_Source);
        painter.drawImage(QPointF(0, top), base, QRectF(0, top, base.width(), rows));
        painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
        drawAnnotations(painter, annotations.cbegin(), annotations.cend(), QRectF(0, top, image.width(), rows));
        drawn[static_cast<std::size_t>(i)] = painter.end();
    };
    {
        std::vector<std::jthread> workers;
        for (int i = 1; i < bands; ++i) {
            workers.emplace_back(drawBand, i);
        }
        drawBand(0);
    }
    if (std::find(drawn.cbegin(), drawn.cend(), 0) != drawn.cend()) {
        return std::nullopt;
    }
    return image;
}

}  // namespace quorvel
