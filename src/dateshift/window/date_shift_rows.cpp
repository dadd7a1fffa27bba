/*
 * Turns files into table rows, then works out what each column of a row shows. readRows is the
 * only function that reads the files, through the engine; cellText, cellWarning and the gap
 * functions work from a stored row plus the current offset and targets, so the preview can be
 * redrawn on every change without touching a file. cellText asks cellWarning whether to put the
 * unstorable marker in front of a new date, and embeddedGap decides which rows without an embedded
 * date still shift anything.
 */
#include "dateshift/window/date_shift_rows.h"

#include "dateshift/date_shift_engine.h"

namespace quorvel {

std::vector<DateShiftRow> readRows(const std::vector<std::string>& files, const std::function<void(std::size_t)>& progress,
                                   std::stop_token stop) {
    std::vector<DateShiftRow> rows;
    rows.reserve(files.size());
    // The stop is checked before each file, and progress counts every file tried, skipped ones
    // included, so an uninterrupted read ends reporting files.size().
    for (std::size_t i = 0; i < files.size() && !stop.stop_requested(); ++i) {
        // A file whose snapshot cannot be read gets no row at all.
        if (auto snapshot = DateShiftEngine::snapshot(files[i])) {
            const bool settable = DateShiftEngine::canSetCreationDate(files[i]);
            rows.push_back({std::move(*snapshot), settable, DateShiftEngine::readDateLimits(files[i])});
        }
        progress(i + 1);
    }
    return rows;
}

namespace {

// A date beyond what can be counted has no text; the marker and its tooltip say why.
std::string newStamp(const Timestamp& date, std::int64_t shift) {
    const auto shifted = date.plusSecondsChecked(shift);
    return shifted ? DateShiftEngine::stamp(*shifted) : std::string();
}

std::string newCellText(std::string_view id, const DateShiftRow& row, std::int64_t shift, const DateShiftTargets& targets) {
    const FileDateSnapshot& snap = row.snapshot;
    // Each new-date column is empty when its target is not chosen, so an unticked date shows no
    // new value.
    if (id == "finderNew") {
        if (!targets.embedded) return {};
        if (!snap.embedded.value) return "(no date)";
        // The new date is followed by the kind read from the file in parentheses, e.g. "<new
        // stamp> (Date taken)".
        return newStamp(*snap.embedded.value, shift) + " (" + snap.embedded.kind + ")";
    }
    if (id == "createdNew") {
        if (!targets.created) return {};
        // A date that would never come true is not shown as if it would.
        return row.creationSettable ? newStamp(snap.created, shift) : "(can't change)";
    }
    // Unlike the creation date, the modified date has no settable check.
    if (id == "modifiedNew") return targets.modified ? newStamp(snap.modified, shift) : std::string();
    // Any other id, including one no column has, yields an empty text.
    return {};
}

}  // namespace

std::string cellText(std::string_view id, const DateShiftRow& row, const DateShiftOffset& offset,
                     const DateShiftTargets& targets) {
    using DateShiftEngine::stamp;
    const FileDateSnapshot& snap = row.snapshot;
    if (id == "file") return snap.name;
    if (id == "finder") return snap.embedded.display;
    // The old-date columns show the file as read; the offset and targets do not touch them.
    if (id == "created") return stamp(snap.created);
    if (id == "modified") return stamp(snap.modified);
    std::string text = newCellText(id, row, offset.totalSeconds(), targets);
    // The marker is only ever put in front; the date text after it stays as newCellText made it.
    if (!cellWarning(id, row, offset, targets).empty()) text.insert(0, unstorableMarker);
    return text;
}

EmbeddedGap embeddedGap(const DateShiftRow& row, const DateShiftTargets& targets) {
    // Only a date the readers find can move: ExifTool shifts the dates a file holds and adds none.
    if (!targets.embedded || row.snapshot.embedded.value) return EmbeddedGap::none;
    // The accessed date counts here although no column shows it, and the creation date counts only
    // where it can be set. Example: embedded and created chosen, creation not settable, nothing
    // else chosen: leftAlone.
    const bool fileDates = (targets.created && row.creationSettable) || targets.modified || targets.accessed;
    return fileDates ? EmbeddedGap::fileDatesOnly : EmbeddedGap::leftAlone;
}

// Each row lands in at most one count; rows with no gap are not counted.
EmbeddedGaps countEmbeddedGaps(const std::vector<DateShiftRow>& rows, const DateShiftTargets& targets) {
    EmbeddedGaps gaps;
    for (const DateShiftRow& row : rows) {
        switch (embeddedGap(row, targets)) {
        case EmbeddedGap::none:
            break;
        case EmbeddedGap::fileDatesOnly:
            ++gaps.fileDatesOnly;
            break;
        case EmbeddedGap::leftAlone:
            ++gaps.leftAlone;
            break;
        }
    }
    return gaps;
}

// For none the empty view is returned, which callers take as no reason.
std::string_view embeddedGapReason(EmbeddedGap gap) {
    switch (gap) {
    case EmbeddedGap::fileDatesOnly:
        return "No embedded date (Date taken, Media created or Content created): only its file dates will shift.";
    case EmbeddedGap::leftAlone:
        return "No embedded date (Date taken, Media created or Content created): this file will be left alone.";
    case EmbeddedGap::none:
        break;
    }
    return {};
}

std::string_view cellWarning(std::string_view id, const DateShiftRow& row, const DateShiftOffset& offset,
                             const DateShiftTargets& targets) {
    using namespace DateShiftEngine;
    const std::int64_t shift = offset.totalSeconds();
    const FileDateSnapshot& snap = row.snapshot;
    // The embedded check rests only on the file's movie-header limits and the shift, not on
    // whether the file holds an embedded date.
    if (id == "finderNew" && targets.embedded && !movieHeaderCanShift(row.limits, shift)) return outsideMovieHeader;
    // A creation date that cannot be set shows "(can't change)" and is never flagged here, so it
    // carries no marker.
    if (id == "createdNew" && targets.created && row.creationSettable && !creationCanShift(snap.created, shift))
        return outsideFileSystem;
    // Checks run in column order, and the first one that fails gives the only reason returned.
    if (id == "modifiedNew" && targets.modified && !shiftedWithin(snap.modified, shift, row.limits.fileSystem))
        return outsideFileSystem;
    return {};
}

}  // namespace quorvel
