#pragma once

#include "editor/annotation.h"

#include <cstddef>
#include <deque>
#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

using AnnotationPtr = std::shared_ptr<Annotation>;
using AnnotationList = std::vector<AnnotationPtr>;
// A copy of an annotation list that shares no annotation with it.
using Snapshot = std::vector<Annotation>;

Snapshot snapshotOf(const AnnotationList& annotations);
AnnotationList restored(const Snapshot& snapshot);

// Snapshot undo and redo: at most `limit` undo steps are kept; redo steps are unlimited.
class UndoHistory {
public:
    static constexpr std::size_t limit = 100;

    // A new step: the oldest falls out past the limit, and nothing can be redone any more.
    void push(Snapshot snapshot);
    // Takes back the newest step without touching the redo steps.
    void withdrawNewest();
    // The state to return to, with `current` kept for redo; none when there is nothing to undo.
    std::optional<Snapshot> undo(Snapshot current);
    // The mirror of undo; `current` becomes an undo step without the limit or clearing anything.
    std::optional<Snapshot> redo(Snapshot current);

    const std::deque<Snapshot>& undoStack() const { return undoSteps; }
    const std::deque<Snapshot>& redoStack() const { return redoSteps; }

private:
    std::deque<Snapshot> undoSteps;
    std::deque<Snapshot> redoSteps;
};

}  // namespace quorvel
