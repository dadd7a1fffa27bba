#pragma once

#include "dateshift/date_shift_offset.h"
#include "dateshift/date_shift_records.h"
#include "dateshift/file_dates.h"
#include "dateshift/timestamp.h"

#include <cstddef>
#include <functional>
#include <optional>
#include <string>
#include <vector>

// Setting file dates to the date embedded in each file: after a copy or a restore the file dates
// say when the copy was made, while a photo still knows when it was taken.
namespace quorvel::DateShiftEngine {

// The moment an embedded date stands for: in the zone the file states beside it, otherwise its
// wall-clock in the local zone. Absent when there is none.
std::optional<Timestamp> embeddedMoment(const EmbeddedDate& date);

// The file-system dates among `targets`: the embedded dates are what they are set to.
constexpr DateShiftTargets fileDatesOf(const DateShiftTargets& targets) {
    return {.created = targets.created, .modified = targets.modified, .accessed = targets.accessed};
}

// One file's part, worked out before anything is written to any file.
struct EmbeddedDateSetting {
    std::string path;
    EmbeddedDate embedded;
    std::optional<Timestamp> moment;  // embeddedMoment; absent: no embedded date, the file is left alone
    std::optional<FileDates> before;  // absent when its dates could not be read
    // `before` with the chosen dates at `moment`; the creation date only where its file system
    // offers a way to set it.
    FileDates after;
    bool creationSettable = false;
    std::optional<std::string> refusal;  // why it will not be written and fails, though it has a date

    bool leftAlone() const { return !moment && !refusal; }
};

// The whole change: which dates, and every listed file's part in list order.
struct EmbeddedDatePlan {
    DateShiftTargets targets;  // only created, modified and accessed
    std::vector<EmbeddedDateSetting> files;
};

// Reads every file's embedded date and own dates. Of `targets` only the created, modified and
// accessed dates count.
EmbeddedDatePlan planSetToEmbedded(const std::vector<std::string>& paths, const DateShiftTargets& targets);

// Writes the plan, each written file then read back; `progress` hears how many files are done.
// Files left alone are counted in `withoutEmbeddedDate` alone.
DateShiftApplyResult setToEmbedded(const EmbeddedDatePlan& plan, const std::function<void(std::size_t)>& progress = {});

}  // namespace quorvel::DateShiftEngine
