/*
 * Makes and caches the pixelated or blurred pictures shown over redaction annotations. Each patch
 * is keyed by the annotation's kind and the whole-pixel area it covers on the picture. prepare is
 * called with the full annotation list: it keeps cached patches whose key still occurs, computes
 * the rest on worker threads, and drops every patch no annotation uses. find then looks a patch up
 * by the same key; its pointer stays valid only until the next prepare replaces the cache.
 */
#include "editor/redaction_patches.h"

#include "editor/redaction_filters.h"

#include <algorithm>
#include <cmath>
#include <thread>

namespace quorvel {
namespace {

PixelRows rowsOf(QImage& image) {
    return {image.bits(), image.width(), image.height(), static_cast<std::ptrdiff_t>(image.bytesPerLine())};
}

}  // namespace

QRect redactedArea(const Annotation& annotation, QSize pictureSize) {
    const Rect box = annotation.normalizedRect();
    // The area covers every pixel the box touches, and QRect's corner points are inclusive: a box
    // from x 2.5 to 7.2 gives columns 2 to 7, six pixels.
    const QRect area(QPoint(static_cast<int>(std::floor(box.minX())), static_cast<int>(std::floor(box.minY()))),
                     QPoint(static_cast<int>(std::ceil(box.maxX())) - 1, static_cast<int>(std::ceil(box.maxY())) - 1));
    return area.intersected(QRect(QPoint(0, 0), pictureSize));
}

RedactionPatch redactionPatch(const Annotation& annotation, const QImage& picture, double scale) {
    const QRect area = redactedArea(annotation, picture.size());
    if (area.isEmpty()) {
        return {area, QImage()};
    }
    if (annotation.kind == Annotation::Kind::pixelate) {
        QImage pixels = picture.copy(area).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
        pixelate(rowsOf(pixels), pixelateBlockSize(std::min(area.width(), area.height())));
        return {area, pixels};
    }
    // The blur reads the picture around the box too, so that its edges look like the rest of it.
    const double sigma = blurRadius(scale);
    // Three standard deviations hold nearly all of the Gaussian's weight; at scale 2 the sigma is
    // 24, so the margin is 72 pixels.
    const int margin = static_cast<int>(std::ceil(3 * sigma));
    const QRect read = area.adjusted(-margin, -margin, margin, margin).intersected(picture.rect());
    QImage pixels = picture.copy(read).convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    gaussianBlur(rowsOf(pixels), sigma);
    // The blurred copy starts at `read`, so the area is shifted into its coordinates before the
    // margin is cut away.
    return {area, pixels.copy(area.translated(-read.topLeft()))};
}

void RedactionPatches::prepare(const AnnotationList& annotations, const QImage& picture, double scale) {
    std::vector<std::pair<Key, RedactionPatch>> kept;
    std::vector<const Annotation*> missing;
    for (const AnnotationPtr& annotation : annotations) {
        if (!annotation->isRedaction()) {
            continue;
        }
        const Key key{annotation->kind, redactedArea(*annotation, picture.size())};
        const auto same = [&key](const auto& entry) { return entry.first == key; };
        // Two annotations with the same kind and area share one patch. This check also stops a
        // second one from finding a cached entry already moved out.
        if (std::any_of(kept.cbegin(), kept.cend(), same)) {
            continue;
        }
        if (const auto found = std::find_if(patches.begin(), patches.end(), same); found != patches.end()) {
            kept.push_back(std::move(*found));
        } else if (std::none_of(missing.cbegin(), missing.cend(), [&](const Annotation* a) {
                       return a->kind == key.first && redactedArea(*a, picture.size()) == key.second;
                   })) {
            missing.push_back(annotation.get());
        }
    }
    std::vector<RedactionPatch> made(missing.size());
    {
        // hardware_concurrency may report 0, hence at least one thread; worker i takes missing
        // items i, i + cores, and so on.
        const auto cores = static_cast<std::size_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
        std::vector<std::jthread> workers;
        for (std::size_t first = 0; first < std::min(cores, missing.size()); ++first) {
            workers.emplace_back([&, first] {
                for (std::size_t i = first; i < missing.size(); i += cores) {
                    made[i] = redactionPatch(*missing[i], picture, scale);
                }
            });
        }
    }
    // The workers' scope has ended, so every jthread has joined and `made` is complete.
    for (std::size_t i = 0; i < missing.size(); ++i) {
        kept.push_back({{missing[i]->kind, made[i].area}, std::move(made[i])});
    }
    patches = std::move(kept);
}

const RedactionPatch* RedactionPatches::find(const Annotation& annotation, QSize pictureSize) const {
    const Key key{annotation.kind, redactedArea(annotation, pictureSize)};
    const auto found =
        std::find_if(patches.cbegin(), patches.cend(), [&key](const auto& entry) { return entry.first == key; });
    // Null when prepare has made no patch for this kind and area.
    return found == patches.cend() ? nullptr : &found->second;
}

}  // namespace quorvel
