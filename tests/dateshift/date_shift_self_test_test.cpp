/*
 * Tests DateShiftSelfTest::run, which writes one line per check to a stream and returns 0 when all
 * pass. The first test predicts the exact lines from what this machine offers: whether the
 * temporary folder's file system can set creation dates, and whether ExifTool is found. It then
 * requires the temporary folder to be empty afterwards. The second test points TMPDIR at a plain
 * file, so the scratch work fails, and expects a single failure line and a return of 1.
 */
#include "dateshift/date_shift_engine.h"
#include "dateshift/date_shift_self_test.h"
#include "scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace quorvel {
namespace {

// A trailing newline adds no empty last line, but an empty line inside the text is kept, which the
// expected lists rely on.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream stream(text);
    for (std::string line; std::getline(stream, line);) lines.push_back(line);
    return lines;
}

TEST(DateShiftSelfTest, PassesOnAWorkingEngineAndLeavesNothingBehind) {
    ScratchFolder temporary;
    ScopedEnvironment tmpdir("TMPDIR", temporary.path());
    // A probe file answers the same creation-date question the self-test faces. It is removed
    // again so the folder starts empty for the final check.
    std::ofstream(temporary / "probe") << "x";
    const bool creationSettable = DateShiftEngine::canSetCreationDate(temporary / "probe");
    std::filesystem::remove(temporary / "probe");

    std::vector<std::string> expected{
        "  ok   offset seconds",
        "  ok   exif shift uses net duration",
        "  ok   negative offset prefixes ExifTool shift",
        "  ok   parses EXIF DateTimeOriginal",
        "  ok   collects files inside a dropped folder",
        creationSettable ? "  ok   creation date round-trips"
                         : "  skip creation date round-trips: the temporary folder's file system cannot set "
                           "creation dates",
        "  ok   filesystem apply updates one file",
        creationSettable ? "  ok   created shifted by one day (delta 86400s)"
                         : "  skip created shifted by one day: the temporary folder's file system cannot set "
                           "creation dates",
        "  ok   modified shifted by one day (delta 86400s)",
    };
    if (const auto exiftool = DateShiftEngine::resolvedExiftoolPath()) {
        expected.push_back("  info ExifTool at " + *exiftool);
        expected.push_back("  ok   ExifTool shift ran");
    } else {
        expected.push_back("  skip ExifTool not bundled in this test binary");
    }
    expected.push_back("");
    expected.push_back("Date Shift self-tests passed.");

    std::ostringstream out;
    EXPECT_EQ(DateShiftSelfTest::run(out), 0);
    EXPECT_EQ(linesOf(out.str()), expected);
    EXPECT_TRUE(std::filesystem::is_empty(temporary.path()));
}

TEST(DateShiftSelfTest, AnUnusableTemporaryFolderIsOneFailure) {
    ScratchFolder temporary;
    const std::string notAFolder = temporary / "file";
    std::ofstream(notAFolder) << "x";
    ScopedEnvironment tmpdir("TMPDIR", notAFolder);

    std::ostringstream out;
    EXPECT_EQ(DateShiftSelfTest::run(out), 1);
    const auto lines = linesOf(out.str());
    ASSERT_EQ(lines.size(), 7u) << out.str();
    // The first four checks need no files and pass. The fifth line is the failure, naming a path
    // under the plain file that begins with qvl-dateshift- and ending in the system error text.
    for (int i = 0; i < 4; ++i) EXPECT_THAT(lines[i], ::testing::StartsWith("  ok   "));
    EXPECT_THAT(lines[4], ::testing::StartsWith("  FAIL " + notAFolder + "/qvl-dateshift-"));
    EXPECT_THAT(lines[4], ::testing::EndsWith(": Not a directory"));
    EXPECT_EQ(lines[5], "");
    EXPECT_EQ(lines[6], "1 Date Shift self-test(s) failed.");
}

}  // namespace
}  // namespace quorvel
