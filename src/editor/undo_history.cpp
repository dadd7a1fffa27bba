/*
 * Converts between the canvas's shared annotation pointers and plain value copies. snapshotOf
 * copies each annotation pointed to, and restored gives each copy a new shared owner, so editing a
 * restored list never touches the snapshot it came from.
 */
#include "editor/undo_history.h"

namespace quorvel {

Snapshot snapshotOf(const AnnotationList& annotations) {
    Snapshot snapshot;
    snapshot.reserve(annotations.size());
    for (const auto& annotation : annotations) {
        snapshot.push_back(*annotation);
    }
    return snapshot;
}

AnnotationList restored(const Snapshot& snapshot) {
    AnnotationList annotations;
    annotations.reserve(snapshot.size());
    for (const auto& annotation : snapshot) {
        annotations.push_back(std::make_shared<Annotation>(annotation));
    }
    return annotations;
}

}  // namespace quorvel
