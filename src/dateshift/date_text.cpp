/*
 * Turns date text into Timestamps and Timestamps back into text. Both parsers share
 * wallClockPrefix, which checks the 19-character "yyyy?MM?dd?HH:mm:ss" layout and the calendar
 * ranges. parseExif reads that wall clock in the local zone through mktime and ignores whatever
 * follows it. parseZonedInstant also accepts a fraction and requires a zone after it; it works out
 * UTC with its own day arithmetic, without the C library's zone rules. stamp formats a Timestamp
 * as local "yyyy-MM-dd HH:mm".
 */
#include "dateshift/date_text.h"

#include "dateshift/date_shift_engine.h"

#include <cerrno>
#include <cstdio>
#include <ctime>

namespace quorvel::DateShiftEngine {

namespace {

// The calendar fields of "yyyy?MM?dd?HH:mm:ss" where the date separator is ':' or '-' (the same
// one twice) and the date and time are parted by a space or 'T'.
struct WallClock {
    int year = 0;
    int month = 0;
    int day = 0;
    int hour = 0;
    int minute = 0;
    int second = 0;
};

// The length of "2024:03:15 14:30:00", the wall-clock part without fraction or zone.
constexpr std::size_t wallClockLength = 19;

bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\v' || c == '\f'; }

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isSpace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back())) text.remove_suffix(1);
    return text;
}

// Reads exactly `count` decimal digits at `at`.
std::optional<int> digits(std::string_view text, std::size_t at, std::size_t count) {
    // Running past the end counts as no number, so short text fails the parse instead of being
    // read out of bounds.
    if (at + count > text.size()) return std::nullopt;
    int value = 0;
    for (std::size_t i = at; i < at + count; ++i) {
        if (text[i] < '0' || text[i] > '9') return std::nullopt;
        value = value * 10 + (text[i] - '0');
    }
    return value;
}

// Gregorian rule: 2024 and 2000 are leap years, 1900 is not.
bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // `month` must already lie in 1–12; wallClockPrefix checks the month before it calls this,
    // thanks to the short-circuit of ||.
    return month == 2 && isLeapYear(year) ? 29 : days[month - 1];
}

// The first 19 characters of `text` as a wall-clock time, or absent when they are not one.
std::optional<WallClock> wallClockPrefix(std::string_view text) {
    if (text.size() < wallClockLength) return std::nullopt;
    const char dateSeparator = text[4];
    // Both date separators must match, so "2024:03-15 …" is rejected.
    if ((dateSeparator != ':' && dateSeparator != '-') || text[7] != dateSeparator) return std::nullopt;
    if ((text[10] != ' ' && text[10] != 'T') || text[13] != ':' || text[16] != ':') return std::nullopt;
    const auto year = digits(text, 0, 4), month = digits(text, 5, 2), day = digits(text, 8, 2);
    const auto hour = digits(text, 11, 2), minute = digits(text, 14, 2), second = digits(text, 17, 2);
    if (!year || !month || !day || !hour || !minute || !second) return std::nullopt;
    // Rejects impossible dates such as 2023-02-29 or year 0; a leap second (second 60) is rejected
    // on the next line.
    if (*year < 1 || *month < 1 || *month > 12 || *day < 1 || *day > daysInMonth(*year, *month)) return std::nullopt;
    if (*hour > 23 || *minute > 59 || *second > 59) return std::nullopt;
    return WallClock{*year, *month, *day, *hour, *minute, *second};
}

std::tm tmFrom(const WallClock& clock) {
    std::tm fields{};
    fields.tm_year = clock.year - 1900;
    fields.tm_mon = clock.month - 1;
    fields.tm_mday = clock.day;
    fields.tm_hour = clock.hour;
    fields.tm_min = clock.minute;
    fields.tm_sec = clock.second;
    return fields;
}

// Days from 1970-01-01 to the given proleptic Gregorian date.
std::int64_t daysSinceEpoch(std::int64_t year, int month, int day) {
    // Counts from March so that February's variable length falls at the end of the year, and a
    // 400-year era always holds 146097 days. Trace for 1970-01-01: the year becomes 1969, era 4,
    // yearOfEra 369, dayOfYear (153·10+2)/5 = 306, dayOfEra 134685 + 92 − 3 + 306 = 135080, and
    // 4·146097 + 135080 = 719468, minus 719468 gives 0.
    year -= month <= 2 ? 1 : 0;
    const std::int64_t era = (year >= 0 ? year : year - 399) / 400;
    const std::int64_t yearOfEra = year - era * 400;
    // Day within the March-based year: March 1 gives (0+2)/5 = 0, and April 1 gives (153+2)/5 =
    // 31.
    const std::int64_t dayOfYear = (153 * (month + (month > 2 ? -3 : 9)) + 2) / 5 + day - 1;
    const std::int64_t dayOfEra = yearOfEra * 365 + yearOfEra / 4 - yearOfEra / 100 + dayOfYear;
    return era * 146097 + dayOfEra - 719468;
}

// "Z", "+hh:mm", "+hhmm" or "+hh" as seconds east of UTC.
std::optional<std::int64_t> zoneOffset(std::string_view zone) {
    // "+05:30" and "+0530" give 19800, "+05" gives 18000, and "-00:30" gives −1800; "+5", "+05:3"
    // and an empty zone are rejected.
    if (zone == "Z") return 0;
    if (zone.size() < 3 || (zone[0] != '+' && zone[0] != '-')) return std::nullopt;
    const auto hours = digits(zone, 1, 2);
    std::optional<int> minutes = 0;
    if (zone.size() == 6 && zone[3] == ':') minutes = digits(zone, 4, 2);
    else if (zone.size() == 5) minutes = digits(zone, 3, 2);
    else if (zone.size() != 3) return std::nullopt;
    if (!hours || !minutes || *hours > 23 || *minutes > 59) return std::nullopt;
    const std::int64_t offset = *hours * 3600 + *minutes * 60;
    return zone[0] == '-' ? -offset : offset;
}

}  // namespace

std::optional<Timestamp> parseExif(std::string_view text) {
    // Only the first 19 characters after trimming count, so sub-seconds or a zone after them are
    // ignored here.
    const std::string_view cut = trimmed(text).substr(0, wallClockLength);
    if (cut.size() != wallClockLength) return std::nullopt;
    const auto clock = wallClockPrefix(cut);
    if (!clock) return std::nullopt;
    std::tm fields = tmFrom(*clock);
    fields.tm_isdst = -1;  // let the zone rules say whether summer time applies
    errno = 0;
    const std::time_t seconds = std::mktime(&fields);
    // −1 is also the real answer for one second before the epoch, so only an errno set by mktime
    // marks a failure.
    if (seconds == -1 && errno != 0) return std::nullopt;
    return Timestamp{static_cast<std::int64_t>(seconds), 0};
}

std::optional<Timestamp> parseZonedInstant(std::string_view text) {
    text = trimmed(text);
    const auto clock = wallClockPrefix(text);
    if (!clock) return std::nullopt;
    std::string_view rest = text.substr(wallClockLength);
    std::int64_t nanoseconds = 0;
    if (!rest.empty() && rest.front() == '.') {
        std::size_t count = 1;
        // The first fraction digit is worth 10⁸ ns: ".5" gives 500000000 and ".25" gives
        // 250000000.
        std::int64_t scale = 100'000'000;
        for (; count < rest.size() && rest[count] >= '0' && rest[count] <= '9'; ++count, scale /= 10)
            nanoseconds += (rest[count] - '0') * scale;  // digits past the ninth add nothing
        // A dot with no digits after it is not a valid fraction.
        if (count == 1) return std::nullopt;
        rest.remove_prefix(count);
    }
    // Whatever follows the fraction must be exactly a zone; with nothing left, zoneOffset fails,
    // so text without a zone is absent.
    const auto offset = zoneOffset(rest);
    if (!offset) return std::nullopt;
    const std::int64_t days = daysSinceEpoch(clock->year, clock->month, clock->day);
    // The offset is subtracted to reach UTC: "2024-03-15T14:30:00+01:00" becomes 13:30:00 UTC.
    const std::int64_t seconds = days * 86400 + clock->hour * 3600 + clock->minute * 60 + clock->second - *offset;
    return Timestamp{seconds, static_cast<std::int32_t>(nanoseconds)};
}

std::string stamp(const Timestamp& time) {
    const auto seconds = static_cast<std::time_t>(time.seconds);
    std::tm fields{};
    // A time that localtime_r cannot convert gives an empty string; seconds and nanoseconds never
    // appear in the output.
    if (localtime_r(&seconds, &fields) == nullptr) return {};
    char text[64];
    std::snprintf(text, sizeof text, "%04d-%02d-%02d %02d:%02d", fields.tm_year + 1900, fields.tm_mon + 1,
                  fields.tm_mday, fields.tm_hour, fields.tm_min);
    return text;
}

}  // namespace quorvel::DateShiftEngine
