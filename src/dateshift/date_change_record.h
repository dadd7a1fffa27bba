#pragma once

#include "dateshift/date_shift_offset.h"
#include "dateshift/file_dates.h"
#include "dateshift/set_to_embedded.h"
#include "dateshift/timestamp.h"

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// What a date change did to the files, so that it can be taken back.
enum class DateChangeKind {
    offset,           // every chosen date moved by `offsetSeconds`, embedded ones through ExifTool
    setToEmbedded,    // the file-system dates set to each file's own embedded date
};

// One file as a change found it and as the change is to leave it. Dates are exact to the
// nanosecond; `before.createdKnown` says whether the creation date was read at all.
struct JournaledFile {
    std::string path;  // absolute, symbolic links not resolved
    DateShiftEngine::FileIdentity identity;
    DateShiftEngine::FileDates before;
    DateShiftEngine::FileDates after;
    // The embedded date before the change, where the change moves embedded dates and there was one.
    std::optional<Timestamp> embeddedBefore;

    bool operator==(const JournaledFile&) const = default;
};

struct DateChangeRecord {
    DateChangeKind kind = DateChangeKind::offset;
    std::int64_t offsetSeconds = 0;  // the shift of an offset change; 0 for the other kind
    DateShiftTargets targets;        // which dates the change set
    Timestamp madeAt;
    std::vector<JournaledFile> files;  // each file once, at its first name

    bool operator==(const DateChangeRecord&) const = default;
};

// What a change will leave of one file, from its dates now; absent when it leaves the file alone.
using ExpectedDates = std::function<std::optional<DateShiftEngine::FileDates>(
    const std::string& path, const DateShiftEngine::FileIdentity& identity, const DateShiftEngine::FileDates& before)>;

// Reads every file's identity and dates now and asks `expected` what the change will leave of
// them. Files that cannot be read, and further names of a file already listed, are left out.
// The embedded date is read too when `targets.embedded` is set.
DateChangeRecord describeChange(DateChangeKind kind, std::int64_t offsetSeconds, const DateShiftTargets& targets,
                                const std::vector<std::string>& paths, const ExpectedDates& expected);

// The record of moving the chosen dates of the files by the offset, as Apply does it.
DateChangeRecord describeOffsetChange(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                                      const DateShiftTargets& targets);

// The record of setting file dates to the embedded dates as `plan` has it; only the files the plan
// writes are in it.
DateChangeRecord describeSetToEmbeddedChange(const DateShiftEngine::EmbeddedDatePlan& plan);

}  // namespace quorvel
