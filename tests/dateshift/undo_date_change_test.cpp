#include "dateshift/date_change_journal.h"
#include "dateshift/date_shift_engine.h"
#include "dateshift/shift_dates_command.h"
#include "dateshift/undo_date_change.h"
#include "dateshift/undo_date_change_command.h"
#include "media_fixtures.h"
#include "scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <sstream>

namespace quorvel {
namespace {

using ::testing::HasSubstr;

constexpr Timestamp oldModified{1700000000, 123456789};
constexpr Timestamp oldAccessed{1600000000, 987654321};
constexpr DateShiftOffset oneDay{1, 0, 0};

std::optional<std::string> noExiftool() { return std::nullopt; }

// Each test has a journal of its own, found where the program looks for it.
class UndoDateChangeTest : public ::testing::Test {
protected:
    std::string makeFile(const std::string& name) { return makeDatedFile(folder / name, oldModified, oldAccessed); }
    int shift(const std::vector<std::string>& paths, const DateShiftTargets& targets,
              const std::optional<std::string>& exiftool = std::nullopt) {
        std::ostringstream ignored;
        return ShiftDatesCommand::run({oneDay, targets, false, paths}, exiftool, ignored, ignored);
    }
    int undo(const std::function<std::optional<std::string>()>& findExiftool = noExiftool) {
        out.str("");
        err.str("");
        // A journal object of its own, as a new process would make.
        return UndoDateChangeCommand::run(DateChangeJournal(), findExiftool, out, err);
    }

    ScratchFolder folder;
    ScopedEnvironment state{"XDG_STATE_HOME", folder / "state"};
    std::ostringstream out;
    std::ostringstream err;
};

TEST_F(UndoDateChangeTest, PutsBackExactDatesAndLeavesFilesReplacedChangedOrGone) {
    const std::string kept = makeFile("kept.txt");
    const std::string replaced = makeFile("replaced.txt");
    const std::string edited = makeFile("edited.txt");
    const std::string gone = makeFile("gone.txt");
    ASSERT_EQ(shift({folder / "kept.txt", replaced, edited, gone}, {.modified = true, .accessed = true}), 0);

    // Another file takes the name (a new inode), one is edited, one is deleted.
    const std::string newcomer = makeFile("newcomer.txt");
    ASSERT_TRUE(setDates(newcomer, oldModified.plusSeconds(86400), oldAccessed.plusSeconds(86400)));
    ASSERT_EQ(std::rename(newcomer.c_str(), replaced.c_str()), 0);
    const Timestamp editedAt{1750000000, 1};
    ASSERT_TRUE(setDates(edited, editedAt, editedAt));
    std::filesystem::remove(gone);

    EXPECT_EQ(undo(), UndoDateChangeCommand::allPutBack);
    EXPECT_EQ(out.str(), kept + ": put back\n" + replaced + ": skipped: replaced by another file since\n" + edited +
                             ": skipped: changed since\n" + gone +
                             ": skipped: no longer there\n"
                             "Undone: 1 put back, 0 failed. Refresh the file manager if a date looks stale. Skipped 3 "
                             "file(s) changed, replaced or gone since.\n");
    EXPECT_EQ(statDates(kept).modified, oldModified);
    EXPECT_EQ(statDates(kept).accessed, oldAccessed);
    EXPECT_EQ(statDates(replaced).modified, oldModified.plusSeconds(86400));
    EXPECT_EQ(statDates(edited).modified, editedAt);

    // The change is done with; there is nothing before it.
    EXPECT_EQ(undo(), UndoDateChangeCommand::notAllPutBack);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "quorvel: No date change to undo.\n");
}

TEST_F(UndoDateChangeTest, TakesTheChangesBackNewestFirst) {
    const std::string file = makeFile("a.txt");
    ASSERT_EQ(shift({file}, {.modified = true}), 0);
    ASSERT_EQ(shift({file}, {.accessed = true}), 0);

    EXPECT_EQ(undo(), 0);
    EXPECT_EQ(statDates(file).modified, oldModified.plusSeconds(86400));
    EXPECT_EQ(statDates(file).accessed, oldAccessed);
    EXPECT_EQ(undo(), 0);
    EXPECT_EQ(statDates(file).modified, oldModified);
    EXPECT_EQ(statDates(file).accessed, oldAccessed);
}

// What the other kind of change records: the dates it sets each file to, not an offset.
TEST_F(UndoDateChangeTest, ChangeToGivenDatesIsUndoneFromTheDatesItExpectedToLeave) {
    const std::string file = makeFile("a.txt");
    const Timestamp taken{1500000000, 0};
    const DateChangeRecord record = describeChange(
        DateChangeKind::setToEmbedded, 0, {.modified = true}, {file},
        [&](const std::string&, const DateShiftEngine::FileIdentity&, DateShiftEngine::FileDates before) {
            before.modified = taken;
            return std::optional(before);
        });
    ASSERT_EQ(DateChangeJournal().write(record), std::nullopt);
    ASSERT_TRUE(setDates(file, taken, oldAccessed));

    EXPECT_EQ(undo(), 0);
    EXPECT_EQ(out.str(), file + ": put back\nUndone: 1 put back, 0 failed. Refresh the file manager if a date looks stale.\n");
    EXPECT_EQ(statDates(file).modified, oldModified);
}

// The command records what it sets, so a photo's file dates come back exactly.
TEST_F(UndoDateChangeTest, FileDatesSetToTheDateTakenComeBackToTheNanosecond) {
    const std::string photo = folder / "photo.jpg";
    ASSERT_TRUE(makeImage(photo));
    writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2019:05:04 12:30:00"}});
    ASSERT_TRUE(setDates(photo, oldModified, oldAccessed));
    ASSERT_EQ(ShiftDatesCommand::run({"--set-dates-to-embedded", "--modified", "--accessed", photo}, out, err), 0)
        << err.str();
    ASSERT_NE(statDates(photo).modified, oldModified);

    EXPECT_EQ(undo(), UndoDateChangeCommand::allPutBack) << err.str();
    EXPECT_EQ(statDates(photo).modified, oldModified);
    EXPECT_EQ(statDates(photo).accessed, oldAccessed);
}

TEST_F(UndoDateChangeTest, EmbeddedDatesShiftBackThroughExifToolAndAFailedUndoCanBeTriedAgain) {
    const auto exiftool = DateShiftEngine::resolvedExiftoolPath();
    if (!exiftool) GTEST_SKIP() << "no ExifTool installed";
    const std::string photo = folder / "photo.jpg";
    ASSERT_TRUE(makeImage(photo));
    writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2020:02:02 02:02:00"}});
    ASSERT_TRUE(setDates(photo, oldModified, oldAccessed));
    const std::optional<Timestamp> taken = DateShiftEngine::readExifDate(photo);
    ASSERT_TRUE(taken);

    ASSERT_EQ(shift({photo}, {.modified = true, .embedded = true}, exiftool), 0);
    ASSERT_EQ(DateShiftEngine::readExifDate(photo), taken->plusSeconds(86400));

    // Without ExifTool the file dates come back but the embedded one cannot: the change stays to undo.
    EXPECT_EQ(undo(), UndoDateChangeCommand::notAllPutBack);
    EXPECT_THAT(out.str(), HasSubstr(photo + ": failed: embedded date not changed"));
    EXPECT_THAT(err.str(), HasSubstr("ExifTool"));
    EXPECT_EQ(DateShiftEngine::readExifDate(photo), taken->plusSeconds(86400));

    EXPECT_EQ(undo([&] { return exiftool; }), UndoDateChangeCommand::allPutBack) << out.str() << err.str();
    EXPECT_EQ(DateShiftEngine::readExifDate(photo), taken);
    EXPECT_EQ(statDates(photo).modified, oldModified);
    EXPECT_EQ(statDates(photo).accessed, oldAccessed);
}

TEST(UndoDateChangeCommandTest, TakesNoOtherArgument) {
    std::ostringstream out;
    std::ostringstream err;
    EXPECT_EQ(UndoDateChangeCommand::run({"--undo-date-change", "a.jpg"}, out, err), UndoDateChangeCommand::usageError);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "quorvel: unexpected a.jpg\n\n" + UndoDateChangeCommand::usage());
}

}  // namespace
}  // namespace quorvel
