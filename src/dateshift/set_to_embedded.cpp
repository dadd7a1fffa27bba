/*
 * Sets files' own dates to their embedded date in two passes. planSetToEmbedded reads each file's
 * embedded date and current dates and works out the dates it will get and any refusal, writing
 * nothing. setToEmbedded then writes each setting that has a date and no refusal, reads the
 * written files back through checkFileDates, and tallies the outcome.
 */
#include "dateshift/set_to_embedded.h"

#include "dateshift/apply_steps.h"
#include "dateshift/creation_date.h"
#include "dateshift/date_limits.h"
#include "dateshift/date_shift_engine.h"

#include <cstring>

namespace quorvel::DateShiftEngine {

namespace {

// A file system clamps a date it cannot hold without a word: such a file is not written at all.
std::optional<std::string> unstorable(const std::string& path, const FileDates& after, const DateShiftTargets& targets,
                                      bool creationSettable) {
    const DateRange range = fileSystemDateRangeOf(path);
    // Only the chosen dates are checked. The creation date is checked only when it can be set at
    // all.
    if ((targets.modified && !range.holds(after.modified)) || (targets.accessed && !range.holds(after.accessed)))
        return outsideFileSystem;
    if (targets.created && creationSettable && !fileTimeFrom(after.created)) return outsideFileSystem;
    return std::nullopt;
}

EmbeddedDateSetting plan(const std::string& path, const DateShiftTargets& targets) {
    EmbeddedDateSetting setting;
    setting.path = path;
    // The embedded date first: whatever reading the file does to its dates is then in `before`.
    setting.embedded = readEmbeddedDate(path);
    setting.moment = embeddedMoment(setting.embedded);
    PosixError error;
    setting.before = readFileDates(path, &error);
    // An unreadable file gets a refusal even if it has no embedded date, so it is reported as a
    // failure rather than left alone.
    if (!setting.before) {
        setting.refusal = std::string("could not read its dates: ") + std::strerror(error.code);
        return setting;
    }
    setting.after = *setting.before;
    // Without a moment, `after` equals `before` and there is no refusal, which is exactly what
    // leftAlone() tests.
    if (!setting.moment) return setting;
    // When the creation date cannot be set, `after.created` keeps the date from `before`.
    setting.creationSettable = targets.created && canSetCreationDate(path);
    if (setting.creationSettable) setting.after.created = *setting.moment;
    if (targets.modified) setting.after.modified = *setting.moment;
    if (targets.accessed) setting.after.accessed = *setting.moment;
    setting.refusal = unstorable(path, setting.after, targets, setting.creationSettable);
    return setting;
}

}  // namespace

// The zoned value wins over the wall-clock value when both are present.
std::optional<Timestamp> embeddedMoment(const EmbeddedDate& date) { return date.zoned ? date.zoned : date.value; }

EmbeddedDatePlan planSetToEmbedded(const std::vector<std::string>& paths, const DateShiftTargets& targets) {
    EmbeddedDatePlan whole{fileDatesOf(targets), {}};
    whole.files.reserve(paths.size());
    // Each file is planned with the trimmed targets, so the embedded target never reaches plan().
    for (const std::string& path : paths) whole.files.push_back(plan(path, whole.targets));
    return whole;
}

DateShiftApplyResult setToEmbedded(const EmbeddedDatePlan& plan, const std::function<void(std::size_t)>& progress) {
    std::vector<std::string> paths;  // the files with a date, written or refused
    ApplyRun run;
    std::int64_t leftAlone = 0;
    for (std::size_t i = 0; i < plan.files.size(); ++i) {
        const EmbeddedDateSetting& setting = plan.files[i];
        if (setting.leftAlone()) {
            ++leftAlone;
        } else {
            paths.push_back(setting.path);
            FileShift& file = run.files.emplace_back();
            file.before = setting.before;
            if (setting.refusal) {
                file.leftAlone = true;
                file.failure = setting.refusal;
            } else {
                writeOwnDates(setting.path, setting.after, plan.targets, file);
            }
        }
        // The count includes files left alone and starts at 1 after the first file.
        if (progress) progress(i + 1);
    }
    // `paths` and `run.files` grow together, so entries at the same index belong to the same file.
    checkFileDates(paths, run);
    DateShiftApplyResult result = tally(paths, run);
    result.withoutEmbeddedDate = leftAlone;
    return result;
}

}  // namespace quorvel::DateShiftEngine
