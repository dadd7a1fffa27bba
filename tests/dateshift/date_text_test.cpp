/*
 * Tests the date text helpers. parseExif reads a local wall-clock time in four fixed patterns, and
 * parseZonedInstant requires an explicit zone and keeps fractions to the nanosecond. stamp prints
 * local time to the minute, and timespecFrom splits a double into seconds and nanoseconds. The
 * LocalZone fixture holds a BerlinTime during each test, so local times have one meaning, UTC+1 in
 * winter and UTC+2 in summer as the cases show.
 */
#include "dateshift/date_shift_engine.h"
#include "dateshift/date_text.h"
#include "local_zone.h"
#include "timestamp_print.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using DateShiftEngine::parseExif;
using DateShiftEngine::parseZonedInstant;
using DateShiftEngine::stamp;

class LocalZone : public ::testing::Test {
protected:
    // Seconds since the epoch for a calendar time taken as UTC; the expected results of local
    // readings are written through it.
    static std::int64_t utc(int year, int month, int day, int hour, int minute, int second) {
        return BerlinTime::utc(year, month, day, hour, minute, second);
    }

private:
    BerlinTime zone;
};

struct TextCase {
    const char* text;
    std::optional<std::int64_t> seconds;  // absent: rejected
};

TEST_F(LocalZone, ParseExifReadsTheFourPatternsStrictlyAsLocalTime) {
    const std::int64_t winter = utc(2024, 3, 15, 13, 30, 0);  // 14:30 in Berlin, UTC+1
    // Leading spaces are skipped, then the first 19 characters must be a valid date and time.
    // Anything after them, such as a fraction or a zone, is ignored. A mixed or foreign separator,
    // an impossible day or time, a single-digit field, a short text or a leading sign or letter is
    // refused.
    const TextCase cases[] = {
        {"2024:03:15 14:30:00", winter},
        {"2024-03-15 14:30:00", winter},
        {"2024:03:15T14:30:00", winter},
        {"2024-03-15T14:30:00", winter},
        {"  2024-03-15 14:30:00\n", winter},
        {"2024:03:15 14:30:00.50", winter},
        {"2024:03:15 14:30:00+05:00", winter},  // the zone lies behind the 19th character
        {"2024:07:01 12:00:00", utc(2024, 7, 1, 10, 0, 0)},  // summer time, UTC+2
        {"2024:02:29 00:00:00", utc(2024, 2, 28, 23, 0, 0)},
        {"2024:03:15", std::nullopt},
        {"", std::nullopt},
        {"2024:03:15 14:30", std::nullopt},
        {"2024:03-15 14:30:00", std::nullopt},
        {"2024/03/15 14:30:00", std::nullopt},
        {"2024:03:15_14:30:00", std::nullopt},
        {"2023:02:29 00:00:00", std::nullopt},
        {"2024:13:01 00:00:00", std::nullopt},
        {"2024:04:31 00:00:00", std::nullopt},
        {"2024:03:15 24:00:00", std::nullopt},
        {"2024:03:15 14:60:00", std::nullopt},
        {"2024:03:15 14:30:60", std::nullopt},
        {"0000:00:00 00:00:00", std::nullopt},
        {"2024:3:15 14:30:00 ", std::nullopt},
        {"+024:03:15 14:30:00", std::nullopt},
        {"x2024:03:15 14:30:00", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const auto parsed = parseExif(c.text);
        EXPECT_EQ(parsed, c.seconds ? std::optional(Timestamp{*c.seconds, 0}) : std::nullopt);
    }
}

TEST_F(LocalZone, ZonedInstantsNeedAZoneAndKeepFractions) {
    const std::int64_t instant = utc(2024, 3, 15, 13, 30, 0);
    // A zone is Z, or a sign followed by hh, hhmm or hh:mm, and the EXIF date form is accepted
    // too. Fraction digits beyond nine are cut, not rounded: .1234567891 gives 123456789 ns.
    // 23:59:59.5 on the last day of 1969 is second -1 plus half a second.
    const struct {
        const char* text;
        std::optional<Timestamp> expected;
    } cases[] = {
        {"2024-03-15T13:30:00Z", Timestamp{instant, 0}},
        {"2024-03-15T14:30:00+01:00", Timestamp{instant, 0}},
        {"2024-03-15T14:30:00+0100", Timestamp{instant, 0}},
        {"2024-03-15T14:30:00+01", Timestamp{instant, 0}},
        {"2024-03-15T06:00:00-07:30", Timestamp{instant, 0}},
        {"2024:03:15 14:30:00+01:00", Timestamp{instant, 0}},
        {"2024-03-15T13:30:00.000000Z", Timestamp{instant, 0}},
        {"2024-03-15T13:30:00.25Z", Timestamp{instant, 250'000'000}},
        {"2024-03-15T13:30:00.1234567891Z", Timestamp{instant, 123'456'789}},
        {"1969-12-31T23:59:59.5Z", Timestamp{-1, 500'000'000}},
        {"2024-03-15T14:30:00", std::nullopt},
        {"2024-03-15T14:30:00.Z", std::nullopt},
        {"2024-03-15T14:30:00+1", std::nullopt},
        {"2024-03-15T14:30:00+01:00x", std::nullopt},
        {"2024-03-15T14:30:00 Z", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(parseZonedInstant(c.text), c.expected);
    }
}

TEST_F(LocalZone, StampIsLocalMinutes) {
    // Seconds and nanoseconds are dropped, not rounded: 13:30:59.999999999 UTC prints as 14:30
    // local.
    EXPECT_EQ(stamp(Timestamp{utc(2024, 3, 15, 13, 30, 59), 999'999'999}), "2024-03-15 14:30");
    // 22:05 UTC in July is 00:05 on the next day at UTC+2.
    EXPECT_EQ(stamp(Timestamp{utc(2024, 7, 1, 22, 5, 0), 0}), "2024-07-02 00:05");
    // One second before the epoch is 00:59:59 local, shown as 00:59.
    EXPECT_EQ(stamp(Timestamp{-1, 0}), "1970-01-01 00:59");
}

TEST(TimespecFromTest, FloorsSecondsAndTruncatesNanoseconds) {
    // tv_sec is the floor, so a negative input keeps tv_nsec between 0 and 999999999: -0.25
    // becomes -1 s plus 750000000 ns.
    const struct {
        double seconds;
        time_t wholeSeconds;
        long nanoseconds;
    } cases[] = {
        {1700000000.25, 1700000000, 250'000'000},
        {-0.25, -1, 750'000'000},
        {-1.5, -2, 500'000'000},
        {0.0, 0, 0},
        {-86400.0, -86400, 0},
        {0.5, 0, 500'000'000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.seconds);
        const timespec value = DateShiftEngine::timespecFrom(c.seconds);
        EXPECT_EQ(value.tv_sec, c.wholeSeconds);
        EXPECT_EQ(value.tv_nsec, c.nanoseconds);
    }
}

}  // namespace
}  // namespace quorvel
