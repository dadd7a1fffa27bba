/*
 * Converts between Timestamp and timespec or fractional seconds, reads the real-time clock, and
 * adds whole seconds with or without an overflow check. Each way in keeps the nanosecond part
 * within 0...999'999'999 by borrowing from or carrying into the seconds. plusSeconds asks
 * plusSecondsChecked first and only clamps when that reports overflow.
 */
#include "dateshift/timestamp.h"

#include <cmath>
#include <limits>

namespace quorvel {

namespace {
constexpr std::int64_t nanosPerSecond = 1'000'000'000;
}

Timestamp Timestamp::fromTimespec(const timespec& value) {
    // Normalise, so that a negative or oversized tv_nsec still gives 0...999'999'999.
    std::int64_t seconds = value.tv_sec + value.tv_nsec / nanosPerSecond;
    std::int64_t nanos = value.tv_nsec % nanosPerSecond;
    // C++ division truncates toward zero, so a negative tv_nsec leaves a negative remainder;
    // tv_sec 5, tv_nsec -1 gives seconds 5 and nanos -1, and then seconds 4 and nanos 999'999'999.
    if (nanos < 0) {
        nanos += nanosPerSecond;
        seconds -= 1;
    }
    return {seconds, static_cast<std::int32_t>(nanos)};
}

Timestamp Timestamp::fromSeconds(double seconds) {
    const double whole = std::floor(seconds);
    // With floor, the fraction is never negative: -1.25 gives whole -2 and nanos 750'000'000, so
    // {-2, 750'000'000}.
    auto nanos = static_cast<std::int64_t>((seconds - whole) * static_cast<double>(nanosPerSecond));
    auto wholeSeconds = static_cast<std::int64_t>(whole);
    if (nanos >= nanosPerSecond) {  // rounding of the fraction right below a whole second
        nanos -= nanosPerSecond;
        wholeSeconds += 1;
    }
    return {wholeSeconds, static_cast<std::int32_t>(nanos)};
}

Timestamp Timestamp::now() {
    timespec value{};
    clock_gettime(CLOCK_REALTIME, &value);
    return fromTimespec(value);
}

timespec Timestamp::toTimespec() const {
    timespec value{};
    value.tv_sec = static_cast<time_t>(seconds);
    value.tv_nsec = nanoseconds;
    return value;
}

std::optional<Timestamp> Timestamp::plusSecondsChecked(std::int64_t delta) const {
    std::int64_t sum = 0;
    if (__builtin_add_overflow(seconds, delta, &sum)) return std::nullopt;
    return Timestamp{sum, nanoseconds};
}

Timestamp Timestamp::plusSeconds(std::int64_t delta) const {
    if (const auto sum = plusSecondsChecked(delta)) return *sum;
    using Limits = std::numeric_limits<std::int64_t>;
    // The clamped ends are the latest and earliest values a Timestamp can hold.
    return delta > 0 ? Timestamp{Limits::max(), 999'999'999} : Timestamp{Limits::min(), 0};
}

double Timestamp::secondsSince(const Timestamp& other) const {
    // The nanosecond difference may be negative: (5, 100) minus (4, 900'000'000) is 1 - 0.8999999
    // = 0.1000001.
    return static_cast<double>(seconds - other.seconds) +
           static_cast<double>(nanoseconds - other.nanoseconds) / static_cast<double>(nanosPerSecond);
}

}  // namespace quorvel
