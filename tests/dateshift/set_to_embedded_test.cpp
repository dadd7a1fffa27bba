/*
 * Exercises planning and applying "set to embedded date". The tests build files whose moment is
 * embedded in different ways: JPEG Exif with and without an offset, a PNG eXIf chunk, an MP4
 * creation_time, and a text file with none. Each file gets known old dates, the plan comes from
 * planSetToEmbedded, and setToEmbedded applies it. The file system dates are then compared. The
 * local zone is pinned to Berlin, so a reading with no offset maps to a known UTC moment. Tests
 * skip, or fail on CI, when the tools cannot make a fixture.
 */
#include "dateshift/date_shift_engine.h"
#include "dateshift/set_to_embedded.h"
#include "local_zone.h"
#include "media_fixtures.h"
#include "scratch_folder.h"
#include "../support/skip_or_fail_on_ci.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <functional>
#include <optional>

namespace quorvel {
namespace {

using namespace DateShiftEngine;

// Nonzero nanoseconds make a date that was left alone tell apart from an embedded moment that was
// set, since the set dates always carry 0 nanoseconds.
constexpr Timestamp oldModified{1700000000, 123456789};
constexpr Timestamp oldAccessed{1600000000, 987654321};
// Both file dates, without the embedded target.
constexpr DateShiftTargets modifiedAndAccessed{.modified = true, .accessed = true};

// -overwrite_original keeps ExifTool from leaving a backup copy beside the file; the result is
// true only when the command exits with 0.
bool exiftool(const std::string& tags, const std::string& path) {
    return std::system(("exiftool -q -overwrite_original " + tags + " '" + path + "' >/dev/null 2>&1").c_str()) == 0;
}

struct MatchCase {
    const char* name;
    // Builds the file at the given path; false when ffmpeg or ExifTool could not make it.
    std::function<bool(const std::string& path)> make;
    // The moment the file's dates should be set to, in UTC; absent for a file left alone.
    std::optional<std::int64_t> expected;
};

// 14:30 on the wall-clock: 13:30 UTC in Berlin's winter time, 05:30 UTC where the file says +09:00.
const MatchCase matchCases[] = {
    {"photo.jpg",
     [](const std::string& path) {
         // writeExif returns nothing, so the comma operator gives true once makeImage has
         // succeeded.
         return makeImage(path) && (writeExif(path, {{"Exif.Photo.DateTimeOriginal", "2024:03:15 14:30:00"}}), true);
     },
     BerlinTime::utc(2024, 3, 15, 13, 30, 0)},
    {"zoned.jpg",
     [](const std::string& path) {
         // The offset overrides the pinned zone: 14:30 at +09:00 is 05:30 UTC.
         return makeImage(path) && (writeExif(path, {{"Exif.Photo.DateTimeOriginal", "2024:03:15 14:30:00"},
                                                     {"Exif.Photo.OffsetTimeOriginal", "+09:00"}}),
                                    true);
     },
     BerlinTime::utc(2024, 3, 15, 5, 30, 0)},
    // ExifTool keeps a PNG's Exif in an eXIf chunk, as cameras and phones do.
    {"exif-chunk.png",
     [](const std::string& path) { return makeImage(path) && exiftool("'-DateTimeOriginal=2021:01:01 13:00:00'", path); },
     BerlinTime::utc(2021, 1, 1, 12, 0, 0)},
    {"zoned-exif-chunk.png",
     [](const std::string& path) {
         // 13:00 at -05:00 is 18:00 UTC; without an offset, as in the case above, 13:00 in Berlin
         // winter is 12:00 UTC.
         return makeImage(path) && exiftool("'-DateTimeOriginal=2021:01:01 13:00:00' '-OffsetTimeOriginal=-05:00'", path);
     },
     BerlinTime::utc(2021, 1, 1, 18, 0, 0)},
    {"movie.mp4", [](const std::string& path) { return makeMovie(path, "-metadata creation_time=2024-03-15T14:30:00Z"); },
     BerlinTime::utc(2024, 3, 15, 14, 30, 0)},
    {"notes.txt", [](const std::string& path) { return writeText(path, "no date inside"), true; }, std::nullopt},
};

// The zone is pinned before the folder is made and restored after the folder is removed, because
// members are destroyed in reverse order.
class SetToEmbeddedTest : public ::testing::Test {
protected:
    BerlinTime zone;
    ScratchFolder folder;
};

TEST_F(SetToEmbeddedTest, SetsTheChosenDatesToTheEmbeddedMomentAndLeavesUndatedFilesAlone) {
    std::vector<std::string> paths;
    for (const MatchCase& c : matchCases) {
        const std::string path = folder / c.name;
        if (!c.make(path)) QUORVEL_SKIP_OR_FAIL_ON_CI("ffmpeg or exiftool could not make " + std::string(c.name));
        ASSERT_TRUE(setDates(path, oldModified, oldAccessed));
        paths.push_back(path);
    }

    // The plan reads every embedded moment; nothing is written until setToEmbedded runs.
    const EmbeddedDatePlan plan = planSetToEmbedded(paths, modifiedAndAccessed);
    const DateShiftApplyResult result = setToEmbedded(plan);

    // Five files carry a moment, and notes.txt is counted apart as without an embedded date rather
    // than as failed.
    EXPECT_EQ(result.updated, 5);
    EXPECT_EQ(result.failed, 0) << (result.failures.empty() ? "" : result.failures[0].reason);
    EXPECT_EQ(result.withoutEmbeddedDate, 1);
    // paths[i] matches matchCases[i] because each path was pushed in case order and a skip ends
    // the test before the loop.
    for (std::size_t i = 0; i < paths.size(); ++i) {
        const MatchCase& c = matchCases[i];
        SCOPED_TRACE(c.name);
        const StatDates after = statDates(paths[i]);
        const Timestamp modified = c.expected ? Timestamp{*c.expected, 0} : oldModified;
        const Timestamp accessed = c.expected ? Timestamp{*c.expected, 0} : oldAccessed;
        EXPECT_EQ(after.modified, modified);
        EXPECT_EQ(after.accessed, accessed);
        // Only the file with no expected moment may be planned as left alone.
        EXPECT_EQ(plan.files[i].leftAlone(), !c.expected);
    }
}

// The dates not chosen stay to the nanosecond, and the plan names what the file ends with.
TEST_F(SetToEmbeddedTest, PlanIsWhatTheFileEndsWith) {
    const std::string path = folder / "photo.jpg";
    if (!matchCases[0].make(path)) QUORVEL_SKIP_OR_FAIL_ON_CI("ffmpeg could not make the photo");
    ASSERT_TRUE(setDates(path, oldModified, oldAccessed));
    const DateShiftTargets onlyModified{.modified = true};

    // The embedded target is requested too, yet the plan's targets come back as modified only.
    const EmbeddedDatePlan plan = planSetToEmbedded({path}, {.modified = true, .embedded = true});
    EXPECT_EQ(plan.targets, onlyModified);
    ASSERT_EQ(plan.files.size(), 1U);
    const EmbeddedDateSetting& setting = plan.files[0];
    // before holds the dates the file had at planning time; accessed is kept in after because it
    // was not chosen.
    EXPECT_EQ(setting.before->modified, oldModified);
    EXPECT_EQ(setting.after.modified, (Timestamp{*matchCases[0].expected, 0}));
    EXPECT_EQ(setting.after.accessed, oldAccessed);

    EXPECT_EQ(setToEmbedded(plan).updated, 1);
    const StatDates after = statDates(path);
    EXPECT_EQ(after.modified, setting.after.modified);
    EXPECT_EQ(after.accessed, setting.after.accessed);
}

TEST_F(SetToEmbeddedTest, AFileGoneSinceThePlanFailsAndIsNamed) {
    const std::string path = folder / "photo.jpg";
    if (!matchCases[0].make(path)) QUORVEL_SKIP_OR_FAIL_ON_CI("ffmpeg could not make the photo");
    // missing.jpg is refused while planning, and the photo is removed only after the plan is made.
    const EmbeddedDatePlan plan = planSetToEmbedded({path, folder / "missing.jpg"}, defaultTargets);
    ASSERT_FALSE(plan.files[0].leftAlone());
    EXPECT_TRUE(plan.files[1].refusal.has_value());
    std::filesystem::remove(path);

    const DateShiftApplyResult result = setToEmbedded(plan);

    // Both end as failures in input order: the photo gone at apply time, then the path refused at
    // planning.
    EXPECT_EQ(result.updated, 0);
    EXPECT_EQ(result.failed, 2);
    ASSERT_EQ(result.failures.size(), 2U);
    EXPECT_EQ(result.failures[0].path, path);
    EXPECT_EQ(result.failures[1].path, folder / "missing.jpg");
}

}  // namespace
}  // namespace quorvel
