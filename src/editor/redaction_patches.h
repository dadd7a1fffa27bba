#pragma once

#include "editor/undo_history.h"

#include <QImage>
#include <QRect>

#include <utility>
#include <vector>

namespace quorvel {

// The pixels a pixelate or blur box puts in place of the picture's, with where they go.
struct RedactionPatch {
    QRect area;
    QImage pixels;
};

// The whole pixels a redaction box touches, within a picture of `pictureSize`.
QRect redactedArea(const Annotation& annotation, QSize pictureSize);

// The box's replacement made from `picture` alone, at full resolution; none outside the picture.
RedactionPatch redactionPatch(const Annotation& annotation, const QImage& picture, double scale);

// The canvas's patches, kept while their boxes stay where they are: blurring a large box takes
// milliseconds, too long for every repaint and export. Not safe to change from several threads; once
// prepared, it may be read from any number of them.
class RedactionPatches {
public:
    // Makes what is missing for the redaction boxes of `annotations`, one box per core, and forgets the
    // patches of boxes that are gone.
    void prepare(const AnnotationList& annotations, const QImage& picture, double scale);
    // What prepare made for a box of this kind and place, or null.
    const RedactionPatch* find(const Annotation& annotation, QSize pictureSize) const;
    // For a new picture.
    void clear() { patches.clear(); }

private:
    using Key = std::pair<Annotation::Kind, QRect>;
    std::vector<std::pair<Key, RedactionPatch>> patches;
};

}  // namespace quorvel
