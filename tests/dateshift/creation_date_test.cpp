#include "dateshift/creation_date.h"
#include "timestamp_print.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using namespace DateShiftEngine;

// ntfs-3g and the CIFS client take creation dates in this form; a wrong byte order or epoch would
// write dates centuries away.
TEST(FileTimeTest, HundredNanosecondTicksSince1601LittleEndian) {
    const struct {
        Timestamp date;
        FileTime bytes;
    } cases[] = {
        {{0, 0}, {0x00, 0x80, 0x3E, 0xD5, 0xDE, 0xB1, 0x9D, 0x01}},             // 116444736000000000
        {{-11'644'473'600, 0}, {0, 0, 0, 0, 0, 0, 0, 0}},                        // 1601-01-01
        {{1'700'000'000, 123'456'700}, {0x87, 0xD6, 0x7F, 0xC6, 0x47, 0x17, 0xDA, 0x01}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.date.seconds);
        EXPECT_EQ(fileTimeFrom(c.date), c.bytes);
        EXPECT_EQ(timestampFromFileTime(c.bytes), c.date);
    }
    EXPECT_EQ(fileTimeFrom({1'700'000'000, 123'456'789}), fileTimeFrom({1'700'000'000, 123'456'700}));
    EXPECT_FALSE(fileTimeFrom({-11'644'473'601, 0}).has_value());
}

}  // namespace
}  // namespace quorvel
