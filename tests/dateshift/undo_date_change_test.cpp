/*
 * Tests undoing recorded date changes. Each test points XDG_STATE_HOME at a scratch folder, so
 * every test gets a journal of its own. shift runs the shift-dates command with a one-day offset,
 * which leaves a change in that journal, and undo runs the undo command with a fresh
 * DateChangeJournal and a way to find ExifTool. The tests check that each file is put back,
 * skipped as replaced, changed or gone, or failed, and that the exit status and journal match: a
 * full undo forgets the change, and a partial one keeps it with only the files not put back. Some
 * tests build records directly with describeOffsetChange or describeChange and undo them with
 * undoChange.
 */
#include "dateshift/date_change_journal.h"
#include "dateshift/date_shift_engine.h"
#include "dateshift/shift_dates_command.h"
#include "dateshift/undo_date_change.h"
#include "dateshift/undo_date_change_command.h"
#include "media_fixtures.h"
#include "scratch_folder.h"
#include "../support/skip_or_fail_on_ci.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
#include <sstream>

#include <sys/stat.h>

namespace quorvel {
namespace {

using ::testing::HasSubstr;

constexpr Timestamp oldModified{1700000000, 123456789};
constexpr Timestamp oldAccessed{1600000000, 987654321};
// One day, which is 86400 seconds, the figure the checks below add to the old dates.
constexpr DateShiftOffset oneDay{1, 0, 0};

// The default ExifTool finder finds none, so undo cannot touch embedded dates unless a test passes
// another finder.
std::optional<std::string> noExiftool() { return std::nullopt; }

// Each test has a journal of its own, found where the program looks for it.
class UndoDateChangeTest : public ::testing::Test {
protected:
    std::string makeFile(const std::string& name) { return makeDatedFile(folder / name, oldModified, oldAccessed); }
    // Output from both streams is discarded; only the status matters. It always makes a real run,
    // never a dry run.
    int shift(const std::vector<std::string>& paths, const DateShiftTargets& targets,
              const std::optional<std::string>& exiftool = std::nullopt) {
        std::ostringstream ignored;
        return ShiftDatesCommand::run({oneDay, targets, false, paths}, exiftool, ignored, ignored);
    }
    // Clears both streams first, so each check sees only this undo's output.
    int undo(const std::function<std::optional<std::string>()>& findExiftool = noExiftool) {
        out.str("");
        err.str("");
        // A journal object of its own, as a new process would make.
        return UndoDateChangeCommand::run(DateChangeJournal(), findExiftool, out, err);
    }

    ScratchFolder folder;
    // Keeps XDG_STATE_HOME inside this fixture's scratch folder while the fixture exists.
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
    // The newcomer gets exactly the shifted dates, so only its file identity shows that it is not
    // the shifted file.
    ASSERT_TRUE(setDates(newcomer, oldModified.plusSeconds(86400), oldAccessed.plusSeconds(86400)));
    ASSERT_EQ(std::rename(newcomer.c_str(), replaced.c_str()), 0);
    // These dates differ from what the shift left, so undo reports the file as changed since.
    const Timestamp editedAt{1750000000, 1};
    ASSERT_TRUE(setDates(edited, editedAt, editedAt));
    std::filesystem::remove(gone);

    // Skipped files are not counted as failures, which is why the summary says 0 failed, yet the
    // status is still notAllPutBack.
    EXPECT_EQ(undo(), UndoDateChangeCommand::notAllPutBack);
    EXPECT_EQ(out.str(), kept + ": put back\n" + replaced + ": skipped: replaced by another file since\n" + edited +
                             ": skipped: changed since\n" + gone +
                             ": skipped: no longer there\n"
                             "Undone: 1 put back, 0 failed. Refresh the file manager if a date looks stale. Skipped 3 "
                             "file(s): 1 replaced by another file since, 1 changed since, 1 no longer there. The files "
                             "not put back stay recorded for another undo.\n");
    EXPECT_EQ(statDates(kept).modified, oldModified);
    EXPECT_EQ(statDates(kept).accessed, oldAccessed);
    EXPECT_EQ(statDates(replaced).modified, oldModified.plusSeconds(86400));
    EXPECT_EQ(statDates(edited).modified, editedAt);
}

// 0 only when every file is as before; the change is then forgotten and the next undo takes the
// one before. Otherwise it stays the newest, with only the files not put back.
TEST_F(UndoDateChangeTest, ExitStatusSaysWhetherEveryFileIsBackAndOnlyAFullUndoForgetsTheChange) {
    // meanwhile acts on b between the shift and the undo. kept says whether b should still be in
    // the journal afterwards.
    struct Case {
        const char* name;
        std::function<void(const std::string& file)> meanwhile;
        int status;
        bool kept;
    };
    const Case cases[] = {
        {"every file put back", [](const std::string&) {}, UndoDateChangeCommand::allPutBack, false},
        {"one changed since", [](const std::string& file) { setDates(file, {1750000000, 1}, {1750000000, 1}); },
         UndoDateChangeCommand::notAllPutBack, true},
        {"one gone", [](const std::string& file) { std::filesystem::remove(file); }, UndoDateChangeCommand::notAllPutBack, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        // Each case needs its own scratch folder and state so the journals do not mix.
        ScopedEnvironment ownState{"XDG_STATE_HOME", scratch / "state"};
        const std::string older = makeDatedFile(scratch / "older.txt", oldModified, oldAccessed);
        const std::string a = makeDatedFile(scratch / "a.txt", oldModified, oldAccessed);
        const std::string b = makeDatedFile(scratch / "b.txt", oldModified, oldAccessed);
        // Two changes are recorded, older first, so undo should take back only the second.
        ASSERT_EQ(shift({older}, {.modified = true}), 0);
        ASSERT_EQ(shift({a, b}, {.modified = true}), 0);
        c.meanwhile(b);

        EXPECT_EQ(undo(), c.status) << out.str();
        EXPECT_EQ(statDates(a).modified, oldModified);
        EXPECT_EQ(statDates(older).modified, oldModified.plusSeconds(86400)) << "an older change was undone";
        // After a full undo the newest entry is the older change, holding the file older.
        // Otherwise the second change stays newest, holding only b.
        const std::optional<DateChangeJournal::Entry> next = DateChangeJournal().newest();
        ASSERT_TRUE(next);
        ASSERT_EQ(next->record.files.size(), 1u);
        EXPECT_EQ(next->record.files[0].path, c.kept ? b : older);
    }
    // A state folder that is empty has no change to undo. That counts as notAllPutBack and prints
    // only to err.
    ScratchFolder empty;
    ScopedEnvironment noState{"XDG_STATE_HOME", empty / "state"};
    EXPECT_EQ(undo(), UndoDateChangeCommand::notAllPutBack);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(err.str(), "quorvel: No date change to undo.\n");
}

// The states a change cut short leaves, ExifTool's dates to the whole second among them, are
// undone; a date nobody of ours sets is the user's, and left alone.
TEST_F(UndoDateChangeTest, DatesAChangeCutShortLeavesArePutBackExactly) {
    const Timestamp after = oldModified.plusSeconds(86400);
    struct Case {
        const char* name;
        Timestamp modifiedNow;
        UndoOutcome outcome;
    };
    // ExifTool writes whole seconds. Zero nanoseconds with either the old or the shifted seconds
    // therefore counts as our own doing and is put back. The shifted seconds with 5 ns match
    // neither the old nor the shifted dates, so the file is skipped.
    const Case cases[] = {
        {"never reached", oldModified, UndoOutcome::alreadyAsBefore},
        {"shifted", after, UndoOutcome::putBack},
        {"rewritten by ExifTool before its shift", {oldModified.seconds, 0}, UndoOutcome::putBack},
        {"rewritten by ExifTool during an undo", {after.seconds, 0}, UndoOutcome::putBack},
        {"touched since", {after.seconds, 5}, UndoOutcome::skipped},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string file = makeFile("a.txt");
        // The record is built from the file's dates at this point; setDates then puts the file
        // into the case's state.
        const DateChangeRecord record = describeOffsetChange({file}, oneDay, {.modified = true});
        ASSERT_TRUE(setDates(file, c.modifiedNow, oldAccessed));

        // Calls undoChange directly, with no journal and no ExifTool.
        const DateChangeUndoResult result = undoChange(record, std::nullopt);
        ASSERT_EQ(result.files.size(), 1u);
        EXPECT_EQ(result.files[0].outcome, c.outcome) << result.files[0].reason;
        // A skipped file keeps the date it was found with; every other outcome ends at the old
        // date.
        EXPECT_EQ(statDates(file).modified, c.outcome == UndoOutcome::skipped ? c.modifiedNow : oldModified);
        EXPECT_EQ(statDates(file).accessed, oldAccessed);
        // Each case starts from a newly made file.
        std::filesystem::remove(file);
    }
}

// Renaming shifted photos by their new date is common; the record's device and inode find them.
TEST_F(UndoDateChangeTest, FilesRenamedOrMovedWithinTheirFolderAreFoundAgain) {
    struct Case {
        const char* name;
        const char* movedTo;  // from the folder "photos"
        bool found;
    };
    const Case cases[] = {
        {"renamed", "photos/2023-11-15 a.txt", true},
        {"moved into a folder below", "photos/sub/deeper/a.txt", true},
        {"moved out of its folder, where a link in it leads", "elsewhere/a.txt", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ScratchFolder scratch;
        ScopedEnvironment ownState{"XDG_STATE_HOME", scratch / "state"};
        for (const char* made : {"photos/sub/deeper", "elsewhere"}) std::filesystem::create_directories(scratch / made);
        // A FIFO in the folders walked must not hold the search up.
        ASSERT_EQ(::mkfifo((scratch / "photos/sub/pipe").c_str(), 0600), 0);
        // The link leads from photos into elsewhere. The third case moves the file to where only
        // this link reaches, and expects it not to be found, so the search does not follow it.
        std::filesystem::create_directory_symlink(scratch / "elsewhere", scratch / "photos/link");
        const std::string file = makeDatedFile(scratch / "photos/a.txt", oldModified, oldAccessed);
        ASSERT_EQ(shift({file}, {.modified = true, .accessed = true}), 0);
        const std::string now = scratch / c.movedTo;
        // A rename keeps the device and inode the record holds.
        ASSERT_EQ(std::rename(file.c_str(), now.c_str()), 0);
        // Another file takes the old name.
        const Timestamp newcomerDate{1750000000, 7};
        // Its dates differ from the shifted ones, so if the moved file is not found, this file is
        // reported as replaced.
        makeDatedFile(file, newcomerDate, newcomerDate);

        EXPECT_EQ(undo(), c.found ? UndoDateChangeCommand::allPutBack : UndoDateChangeCommand::notAllPutBack);
        EXPECT_THAT(out.str(), HasSubstr(c.found ? file + ": put back (found as " + now + ")\n"
                                                 : file + ": skipped: replaced by another file since\n"));
        EXPECT_EQ(statDates(now).modified, c.found ? oldModified : oldModified.plusSeconds(86400));
        EXPECT_EQ(statDates(now).accessed, c.found ? oldAccessed : oldAccessed.plusSeconds(86400));
        // The newcomer at the old name is left alone in every case.
        EXPECT_EQ(statDates(file).modified, newcomerDate);
    }
}

TEST_F(UndoDateChangeTest, TakesTheChangesBackNewestFirst) {
    const std::string file = makeFile("a.txt");
    ASSERT_EQ(shift({file}, {.modified = true}), 0);
    ASSERT_EQ(shift({file}, {.accessed = true}), 0);

    // The first undo takes back only the newer change, the accessed-date shift. The second takes
    // back the modified-date shift.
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
    // Builds a set-to-embedded record whose callback says the file will end with modified = taken.
    // The record is written to the journal by hand, and setDates leaves the file in exactly that
    // expected state.
    const DateChangeRecord record = describeChange(
        DateChangeKind::setToEmbedded, 0, {.modified = true}, {file},
        [&](const std::string&, const DateShiftEngine::FileIdentity&, DateShiftEngine::FileDates before) {
            before.modified = taken;
            return std::optional(before);
        });
    // write returns std::nullopt on success, which the check relies on.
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
    // Uses the argument-list overload, which takes no ExifTool path. It should record the dates it
    // sets, so undo can restore them.
    ASSERT_EQ(ShiftDatesCommand::run({"--set-dates-to-embedded", "--modified", "--accessed", photo}, out, err), 0)
        << err.str();
    // Makes sure the command really changed the date, so the undo below has something to put back.
    ASSERT_NE(statDates(photo).modified, oldModified);

    EXPECT_EQ(undo(), UndoDateChangeCommand::allPutBack) << err.str();
    EXPECT_EQ(statDates(photo).modified, oldModified);
    EXPECT_EQ(statDates(photo).accessed, oldAccessed);
}

TEST_F(UndoDateChangeTest, EmbeddedDatesShiftBackThroughExifToolAndAFailedUndoCanBeTriedAgain) {
    // Looks for an installed ExifTool. Without one the test is skipped, except on CI, where it
    // fails.
    const auto exiftool = DateShiftEngine::resolvedExiftoolPath();
    if (!exiftool) QUORVEL_SKIP_OR_FAIL_ON_CI("no ExifTool installed");
    const std::string photo = folder / "photo.jpg";
    ASSERT_TRUE(makeImage(photo));
    writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2020:02:02 02:02:00"}});
    ASSERT_TRUE(setDates(photo, oldModified, oldAccessed));
    const std::optional<Timestamp> taken = DateShiftEngine::readExifDate(photo);
    ASSERT_TRUE(taken);

    // With ExifTool, the shift also moves the EXIF date by one day.
    ASSERT_EQ(shift({photo}, {.modified = true, .embedded = true}, exiftool), 0);
    ASSERT_EQ(DateShiftEngine::readExifDate(photo), taken->plusSeconds(86400));

    // Without ExifTool the file dates come back but the embedded one cannot: the change stays to undo.
    EXPECT_EQ(undo(), UndoDateChangeCommand::notAllPutBack);
    EXPECT_THAT(out.str(), HasSubstr(photo + ": failed: embedded date not changed"));
    EXPECT_THAT(err.str(), HasSubstr("ExifTool"));
    EXPECT_EQ(DateShiftEngine::readExifDate(photo), taken->plusSeconds(86400));

    // The same change can be undone again, since the failed attempt left it in the journal. This
    // time the finder returns the ExifTool path.
    EXPECT_EQ(undo([&] { return exiftool; }), UndoDateChangeCommand::allPutBack) << out.str() << err.str();
    EXPECT_EQ(DateShiftEngine::readExifDate(photo), taken);
    EXPECT_EQ(statDates(photo).modified, oldModified);
    EXPECT_EQ(statDates(photo).accessed, oldAccessed);
}

TEST(UndoDateChangeCommandTest, TakesNoOtherArgument) {
    std::ostringstream out;
    std::ostringstream err;
    // Any argument beyond the command's own option is refused.
    EXPECT_EQ(UndoDateChangeCommand::run({"--undo-date-change", "a.jpg"}, out, err), UndoDateChangeCommand::usageError);
    EXPECT_EQ(out.str(), "");
    // The message is prefixed with the program name and followed by a blank line and the usage
    // text.
    EXPECT_EQ(err.str(), "quorvel: unexpected a.jpg\n\n" + UndoDateChangeCommand::usage());
}

}  // namespace
}  // namespace quorvel
