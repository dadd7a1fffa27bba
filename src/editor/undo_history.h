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

// Undo and redo of whole states (`Step`s): at most `limit` undo steps are kept; redo steps are unlimited.
template <class Step>
class UndoHistory {
public:
    static constexpr std::size_t limit = 100;

    // A new step: the oldest falls out past the limit, and nothing can be redone any more.
    void push(Step step) {
        undoSteps.push_back(std::move(step));
        if (undoSteps.size() > limit) {
            undoSteps.pop_front();
        }
        redoSteps.clear();
    }
    // Takes back the newest step without touching the redo steps.
    void withdrawNewest() {
        if (!undoSteps.empty()) {
            undoSteps.pop_back();
        }
    }
    // The state to return to, with `current` kept for redo; none when there is nothing to undo.
    std::optional<Step> undo(Step current) { return takeNewest(undoSteps, redoSteps, std::move(current)); }
    // The mirror of undo; `current` becomes an undo step without the limit or clearing anything.
    std::optional<Step> redo(Step current) { return takeNewest(redoSteps, undoSteps, std::move(current)); }

    const std::deque<Step>& undoStack() const { return undoSteps; }
    const std::deque<Step>& redoStack() const { return redoSteps; }

private:
    static std::optional<Step> takeNewest(std::deque<Step>& from, std::deque<Step>& keepCurrentIn, Step current) {
        if (from.empty()) {
            return std::nullopt;
        }
        Step newest = std::move(from.back());
        from.pop_back();
        keepCurrentIn.push_back(std::move(current));
        return newest;
    }

    std::deque<Step> undoSteps;
    std::deque<Step> redoSteps;
};

}  // namespace quorvel
