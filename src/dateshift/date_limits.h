#pragma once

#include "dateshift/date_shift_offset.h"
#include "dateshift/date_shift_records.h"
#include "dateshift/file_dates.h"
#include "dateshift/timestamp.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

// Which dates a file can hold: a file system clamps a date it cannot store without a word, and
// ExifTool leaves a movie header date it cannot store while moving the file's other dates. A
// shift that would meet either is refused for that file before anything is written.
namespace quorvel::DateShiftEngine {

// Seconds since 1970, both ends included.
struct DateRange {
    std::int64_t earliest = 0;
    std::int64_t latest = 0;

    bool holds(const Timestamp& date) const { return date.seconds >= earliest && date.seconds <= latest; }
};

// The modification and access dates a file system of this statfs type stores. ext2, ext3 and
// ext4 share a type: `extraTimeBits` says whether the inode has room for the bits beyond 2038.
// Where unsure, signed 32-bit seconds.
DateRange fileSystemDateRange(long type, bool extraTimeBits);

// The 32-bit date fields of a movie header count seconds from 1904; zero there means no date.
inline constexpr DateRange movieHeaderRange{-2'082'844'800 + 1, 2'212'122'495};  // ... 2040-02-06 06:28:15 UTC

inline constexpr const char* outsideFileSystem = "date outside what this file system can store";
inline constexpr const char* outsideMovieHeader = "movie header cannot hold dates before 1904 or after 2040";

// What one file can hold, read once for every preview and for apply.
struct DateLimits {
    DateRange fileSystem;
    // The earliest and latest of the movie header's 32-bit dates; absent where there are none.
    std::optional<DateRange> movieHeaderDates;
};

// The modification and access dates the file system holding this file stores.
DateRange fileSystemDateRangeOf(const std::string& path);

// Reads the file system's type and, for a movie, its header.
DateLimits readDateLimits(const std::string& path);

// `date` moved by `shift` when that lies within `range`; absent otherwise, also when it lies
// beyond what can be counted at all.
std::optional<Timestamp> shiftedWithin(const Timestamp& date, std::int64_t shift, const DateRange& range);

// Whether a creation date, where it can be set at all, can move by `shift`: it is kept as
// Windows file time.
bool creationCanShift(const Timestamp& created, std::int64_t shift);

// Whether every 32-bit movie header date can move by `shift`.
bool movieHeaderCanShift(const DateLimits& limits, std::int64_t shift);

// Why the chosen dates of a file cannot all move by `shift`, or absent when they can.
// `creationSettable`: whether the file's creation date can be written at all.
std::optional<std::string> shiftRefusal(const DateLimits& limits, const FileDates& before, std::int64_t shift,
                                        const DateShiftTargets& targets, bool creationSettable);

// Why the file at `path`, with the dates `before`, cannot have its chosen dates moved by `shift`;
// absent when it can. Reads the file's limits; the movie header only when embedded dates move.
std::optional<std::string> unstorableShift(const std::string& path, const FileDates& before, std::int64_t shift,
                                           const DateShiftTargets& targets);

}  // namespace quorvel::DateShiftEngine
