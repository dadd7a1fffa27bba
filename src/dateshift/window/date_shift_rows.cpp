#include "dateshift/window/date_shift_rows.h"

#include "dateshift/date_shift_engine.h"

namespace quorvel {

std::vector<DateShiftRow> readRows(const std::vector<std::string>& files, const std::function<void(std::size_t)>& progress,
                                   std::stop_token stop) {
    std::vector<DateShiftRow> rows;
    rows.reserve(files.size());
    for (std::size_t i = 0; i < files.size() && !stop.stop_requested(); ++i) {
        if (auto snapshot = DateShiftEngine::snapshot(files[i])) {
            const bool settable = DateShiftEngine::canSetCreationDate(files[i]);
            rows.push_back({std::move(*snapshot), settable});
        }
        progress(i + 1);
    }
    return rows;
}

std::string cellText(std::string_view id, const DateShiftRow& row, const DateShiftOffset& offset,
                     const DateShiftTargets& targets) {
    using DateShiftEngine::stamp;
    const FileDateSnapshot& snap = row.snapshot;
    const std::int64_t shift = offset.totalSeconds();
    if (id == "file") return snap.name;
    if (id == "finder") return snap.embedded.display;
    if (id == "finderNew") {
        if (!targets.embedded) return {};
        if (!snap.embedded.value) return "(no date)";
        return stamp(snap.embedded.value->plusSeconds(shift)) + " (" + snap.embedded.kind + ")";
    }
    if (id == "created") return stamp(snap.created);
    if (id == "createdNew") {
        if (!targets.created) return {};
        // A date that would never come true is not shown as if it would.
        return row.creationSettable ? stamp(snap.created.plusSeconds(shift)) : "(can't change)";
    }
    if (id == "modified") return stamp(snap.modified);
    if (id == "modifiedNew") return targets.modified ? stamp(snap.modified.plusSeconds(shift)) : std::string();
    return {};
}

}  // namespace quorvel
