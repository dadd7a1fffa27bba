/*
 * Tests DateShiftOffset's two texts, its total in seconds and its equality, plus DateShiftTargets'
 * summary. The display text keeps the fields as entered. The exif text is built from the net
 * total: a sign, then 0:0:days, then the hours, minutes and seconds of what remains. For example,
 * 2d -3h 15m is 162900 s, which is 1 day and 76500 s, so it becomes 0:0:1 21:15:0.
 */
#include "dateshift/date_shift_offset.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

struct OffsetCase {
    DateShiftOffset offset;
    const char* display;
    const char* exif;
};

TEST(DateShiftOffsetTest, DisplayAndExifTexts) {
    // The display gets a leading + when the total is zero or more, placed before the days as
    // written. So -1d 30h shows as +-1d, and a negative total gets no extra sign.
    const OffsetCase cases[] = {
        {{1, 2, 3}, "+1d 2h 3m", "0:0:1 2:3:0"},
        {{0, 0, 0}, "+0d 0h 0m", "0:0:0 0:0:0"},
        {{-1, 0, 0}, "-1d 0h 0m", "-0:0:1 0:0:0"},
        {{1, -3, 0}, "+1d -3h 0m", "0:0:0 21:0:0"},
        {{0, 21, 0}, "+0d 21h 0m", "0:0:0 21:0:0"},
        {{-1, 30, 0}, "+-1d 30h 0m", "0:0:0 6:0:0"},
        {{2, -3, 15}, "+2d -3h 15m", "0:0:1 21:15:0"},
        {{0, -90, 0}, "0d -90h 0m", "-0:0:3 18:0:0"},
        {{0, 0, -61}, "0d 0h -61m", "-0:0:0 1:1:0"},
        {{400, 0, 0}, "+400d 0h 0m", "0:0:400 0:0:0"},
        {{1, -24, 0}, "+1d -24h 0m", "0:0:0 0:0:0"},
        {{99999, 99999, 99999}, "+99999d 99999h 99999m", "0:0:104235 1:39:0"},
        {{-99999, -99999, -99999}, "-99999d -99999h -99999m", "-0:0:104235 1:39:0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.display);
        EXPECT_EQ(c.offset.display(), c.display);
        EXPECT_EQ(c.offset.exif(), c.exif);
    }
}

TEST(DateShiftOffsetTest, TotalAndEqualityFollowTheFields) {
    // 99999 each of days, hours and minutes totals 9005909940 s, which needs more than 32 bits;
    // that is 104235 days and 5940 s, matching the exif text above.
    EXPECT_EQ((DateShiftOffset{2, -3, 15}.totalSeconds()), 2 * 86400 - 3 * 3600 + 15 * 60);
    EXPECT_EQ((DateShiftOffset{99999, 99999, 99999}.totalSeconds()), 9'005'909'940);
    EXPECT_EQ((DateShiftOffset{1, -24, 0}.totalSeconds()), 0);
    // Equality compares fields, not totals: 1d -24h totals 0 yet differs from the zero offset.
    EXPECT_NE((DateShiftOffset{1, -24, 0}), DateShiftOffset{});
    EXPECT_NE((DateShiftOffset{1, 0, 0}), (DateShiftOffset{0, 24, 0}));
}

TEST(DateShiftTargetsTest, SummaryPutsEmbeddedFirst) {
    // Embedded leads the list whatever its place among the fields. The third field is accessed, as
    // the two cases that differ only there show.
    EXPECT_EQ((DateShiftTargets{true, true, true, true}.summary()), "Embedded, Created, Modified, Accessed");
    EXPECT_EQ((DateShiftTargets{true, true, false, true}.summary()), "Embedded, Created, Modified");
    EXPECT_EQ((DateShiftTargets{false, false, true, false}.summary()), "Accessed");
    EXPECT_EQ(DateShiftTargets{}.summary(), "(nothing checked)");
    EXPECT_NE((DateShiftTargets{true, false, false, false}), DateShiftTargets{});
}

}  // namespace
}  // namespace quorvel
