#pragma once

#include <compare>
#include <cstdint>
#include <ctime>
#include <optional>

namespace quorvel {

// A point in time, exact to the nanosecond. File dates on Linux carry nanoseconds, and a double
// count of seconds cannot hold them for present-day dates, so whole seconds and the nanoseconds
// within that second are kept apart; `nanoseconds` is always in 0...999'999'999.
struct Timestamp {
    std::int64_t seconds = 0;
    std::int32_t nanoseconds = 0;

    static Timestamp fromTimespec(const timespec& value);
    // Seconds since 1970 with fractions; the fraction is truncated to whole nanoseconds.
    static Timestamp fromSeconds(double seconds);
    static Timestamp now();

    timespec toTimespec() const;
    // Absent when the sum lies beyond what 64-bit seconds count (tmpfs stores dates that near).
    std::optional<Timestamp> plusSecondsChecked(std::int64_t delta) const;
    // For a shift already checked: at the ends of the count it stops there instead of wrapping.
    Timestamp plusSeconds(std::int64_t delta) const;
    // This minus other, in seconds with fractions.
    double secondsSince(const Timestamp& other) const;

    auto operator<=>(const Timestamp&) const = default;
};

}  // namespace quorvel
