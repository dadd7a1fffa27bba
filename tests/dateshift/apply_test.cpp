#include "dateshift/date_shift_engine.h"
#include "local_zone.h"
#include "media_fixtures.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>
#include <sys/xattr.h>

namespace quorvel {
namespace {

using namespace DateShiftEngine;

constexpr Timestamp oldModified{1700000000, 123456789};
constexpr Timestamp oldAccessed{1600000000, 987654321};
const char* const noExifTool = "Embedded media dates need ExifTool next to this app.";

class ApplyTest : public ::testing::Test {
protected:
    std::string makeFile(const std::string& name) {
        const std::string path = folder / name;
        writeText(path, "content");
        EXPECT_TRUE(setDates(path, oldModified, oldAccessed));
        return path;
    }

    ScratchFolder folder;
};

TEST_F(ApplyTest, ShiftsChosenDatesToTheNanosecondAndLeavesTheOthersAlone) {
    const DateShiftOffset offset{2, -3, 15};
    const std::int64_t shift = offset.totalSeconds();
    const DateShiftTargets cases[] = {
        {false, true, false, false}, {false, false, true, false}, {false, true, true, false},
        {true, true, true, false},   {true, false, false, false}, {false, false, false, false},
    };
    int n = 0;
    for (const auto& targets : cases) {
        SCOPED_TRACE(targets.summary());
        const std::string file = makeFile("file" + std::to_string(n++));
        ASSERT_FALSE(canSetCreationDate(file)) << "the scratch folder's file system can set creation dates";
        const StatDates before = statDates(file);

        const DateShiftApplyResult result = apply({file}, offset, targets, std::nullopt);

        EXPECT_EQ(result.updated, 1);
        EXPECT_EQ(result.failed, 0);
        EXPECT_EQ(result.creationUnchanged, targets.created ? 1 : 0);
        EXPECT_FALSE(result.exifError.has_value());
        const StatDates after = statDates(file);
        EXPECT_EQ(after.modified, targets.modified ? oldModified.plusSeconds(shift) : oldModified);
        EXPECT_EQ(after.accessed, targets.accessed ? oldAccessed.plusSeconds(shift) : oldAccessed);
        EXPECT_EQ(after.born, before.born);
    }
}

TEST_F(ApplyTest, AFileThatIsGoneCountsAsFailedAndTheRestGoOn) {
    const std::string first = makeFile("first"), last = makeFile("last");
    const DateShiftApplyResult result =
        apply({first, folder / "gone", last}, {-1, 0, 0}, {false, true, true, false}, std::nullopt);
    EXPECT_EQ(result.updated, 2);
    EXPECT_EQ(result.failed, 1);
    for (const auto& file : {first, last}) {
        EXPECT_EQ(statDates(file).modified, oldModified.plusSeconds(-86400));
        EXPECT_EQ(statDates(file).accessed, oldAccessed.plusSeconds(-86400));
    }
    EXPECT_EQ(apply({}, {1, 0, 0}, {true, true, true, true}, std::nullopt).exifError, noExifTool);
    const auto nothing = apply({}, {1, 0, 0}, {true, true, true, false}, std::nullopt);
    EXPECT_EQ(nothing.updated + nothing.failed, 0);
}

TEST_F(ApplyTest, FileDatesAreShiftedWhateverBecomesOfExifTool) {
    const std::string failing = folder / "failing-exiftool";
    writeText(failing, "print STDERR \"broken\\n\"; exit 2;\n");
    const struct {
        std::optional<std::string> exiftool;
        std::optional<std::string> exifError;
    } cases[] = {{std::nullopt, noExifTool}, {folder / "missing", noExifTool}, {failing, "broken"}};
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.exiftool.value_or("no ExifTool"));
        const std::string file = makeFile("file" + std::to_string(n++));
        const DateShiftApplyResult result = apply({file}, {1, 0, 0}, {false, true, false, true}, c.exiftool);
        EXPECT_EQ(result.exifError, c.exifError);
        EXPECT_EQ(result.updated, 1);
        EXPECT_EQ(statDates(file).modified, oldModified.plusSeconds(86400));
        EXPECT_EQ(statDates(file).accessed, oldAccessed);
    }
}

TEST_F(ApplyTest, SetAccessDateTouchesNothingElseAndReportsTheSystemError) {
    const std::string file = makeFile("file");
    const Timestamp wanted{-1, 750'000'000};  // before 1970, to the nanosecond
    EXPECT_FALSE(setAccessDate(file, wanted).has_value());
    EXPECT_EQ(statDates(file).accessed, wanted);
    EXPECT_EQ(statDates(file).modified, oldModified);

    const auto error = setAccessDate(folder / "gone", wanted);
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->code, ENOENT);
    EXPECT_EQ(error->description, "Could not set accessed date");
}

// A user attribute can be planted on any file system; it must not pass for a creation date.
TEST_F(ApplyTest, NeverClaimsACreationDateItCouldNotSet) {
    const std::string file = makeFile("planted");
    const unsigned char planted[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    if (setxattr(file.c_str(), "user.cifs.creationtime", planted, sizeof planted, 0) != 0)
        GTEST_SKIP() << "no user attributes on this file system";
    EXPECT_FALSE(canSetCreationDate(file));
    const DateShiftApplyResult result = apply({file}, {1, 0, 0}, {true, false, false, false}, std::nullopt);
    EXPECT_EQ(result.creationUnchanged, 1);
    unsigned char after[8] = {};
    ASSERT_EQ(getxattr(file.c_str(), "user.cifs.creationtime", after, sizeof after), 8);
    EXPECT_EQ(std::memcmp(after, planted, sizeof planted), 0);
}

// ExifTool keeps the modification date only to the second and moves the access date when it
// reads: both must end up exactly where the user's choice puts them.
TEST_F(ApplyTest, ExifToolLeavesNoTraceInTheFileDates) {
    const auto exiftool = resolvedExiftoolPath();
    if (!exiftool) GTEST_SKIP() << "no ExifTool installed";
    BerlinTime zone;
    const struct {
        DateShiftOffset offset;
        DateShiftTargets targets;
        const char* embedded;
    } cases[] = {
        {{1, 0, 0}, {false, false, false, true}, "2024-03-16 14:30 (Date taken)"},
        {{-1, 0, 0}, {false, true, true, true}, "2024-03-14 14:30 (Date taken)"},
        {{0, 2, 0}, {false, true, false, true}, "2024-03-15 16:30 (Date taken)"},
    };
    int n = 0;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.targets.summary() + " " + c.offset.display());
        const std::string photo = folder / ("photo" + std::to_string(n++) + ".jpg");
        ASSERT_TRUE(makeImage(photo));
        writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2024:03:15 14:30:00"}});
        // An access date older than the modification date is one that reading moves.
        ASSERT_TRUE(setDates(photo, oldModified, oldAccessed));

        const DateShiftApplyResult result = apply({photo}, c.offset, c.targets, exiftool);

        EXPECT_FALSE(result.exifError.has_value()) << *result.exifError;
        EXPECT_EQ(result.updated, 1);
        const std::int64_t shift = c.offset.totalSeconds();
        const StatDates after = statDates(photo);
        EXPECT_EQ(after.modified, c.targets.modified ? oldModified.plusSeconds(shift) : oldModified);
        EXPECT_EQ(after.accessed, c.targets.accessed ? oldAccessed.plusSeconds(shift) : oldAccessed);
        EXPECT_EQ(readEmbeddedDate(photo).display, c.embedded);
    }
}

}  // namespace
}  // namespace quorvel
