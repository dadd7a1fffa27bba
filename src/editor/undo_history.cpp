#include "editor/undo_history.h"

namespace quorvel {
namespace {

std::optional<Snapshot> takeNewest(std::deque<Snapshot>& from, std::deque<Snapshot>& keepCurrentIn, Snapshot current) {
    if (from.empty()) {
        return std::nullopt;
    }
    Snapshot newest = std::move(from.back());
    from.pop_back();
    keepCurrentIn.push_back(std::move(current));
    return newest;
}

}  // namespace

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

void UndoHistory::push(Snapshot snapshot) {
    undoSteps.push_back(std::move(snapshot));
    if (undoSteps.size() > limit) {
        undoSteps.pop_front();
    }
    redoSteps.clear();
}

void UndoHistory::withdrawNewest() {
    if (!undoSteps.empty()) {
        undoSteps.pop_back();
    }
}

std::optional<Snapshot> UndoHistory::undo(Snapshot current) { return takeNewest(undoSteps, redoSteps, std::move(current)); }

std::optional<Snapshot> UndoHistory::redo(Snapshot current) { return takeNewest(redoSteps, undoSteps, std::move(current)); }

}  // namespace quorvel
