#pragma once

#include "dateshift/timestamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// The most telling date found in a file's photo or video metadata.
struct EmbeddedDate {
    std::optional<Timestamp> value;
    std::string kind;     // "Date taken", "Media created", "Content created"; empty without a value
    std::string display;  // "<stamp> (<kind>)", or "(none)"
    // The moment `value`'s wall-clock stands for in the zone the file states beside it (EXIF
    // OffsetTimeOriginal); absent where it states none. Movie dates are moments already.
    std::optional<Timestamp> zoned;
};

// Everything the Date Shift window shows of one file, read at one moment.
struct FileDateSnapshot {
    std::string path;  // exactly as passed in
    std::string name;  // last path component
    Timestamp created;
    Timestamp modified;
    Timestamp accessed;
    EmbeddedDate embedded;
};

// One file that was not updated, and why, in words the user can act on.
struct DateShiftFailure {
    std::string path;
    std::string reason;
};

struct DateShiftApplyResult {
    std::int64_t updated = 0;  // files whose chosen dates were all set and read back as wanted
    std::int64_t failed = 0;   // files that could not be read, or whose dates did not all change
    // Files counted in `updated` whose creation date was asked for but stayed as it was, because
    // their file system offers no way to set it (ext4, xfs, btrfs, tmpfs).
    std::int64_t creationUnchanged = 0;
    // Files left alone, counted in neither `updated` nor `failed`, when file dates are set to the
    // embedded date and a file has none.
    std::int64_t withoutEmbeddedDate = 0;
    std::optional<std::string> exifError;
    // One entry per failed file, in the order of the list, so that the window can name them.
    std::vector<DateShiftFailure> failures;
};

}  // namespace quorvel
