/*
 * Drives the date-shift window's Apply button and checks both what it says and what it leaves on
 * disk. Each test imports files made in the fixture's folder, sets checkboxes and offset fields by
 * object name, clicks Apply, and then reads the alerts and questions recorded in `dialogs`, the
 * status line, table cells and the files' dates. A test sets `dialogs->confirmAnswer` before
 * clicking when it needs a particular answer; a Cancel answer must leave the modified date equal
 * to `oldModified`. The `exiftool` member decides which ExifTool the window finds: none,
 * `/usr/bin/true`, a failing script, or the resolved real tool. One plain TEST checks
 * `DateShiftTexts::applyAlert` on its own.
 */
#include "dateshift/date_shift_engine.h"
#include "dateshift/window/date_shift_table_model.h"
#include "dateshift/window/date_shift_texts.h"
#include "window_fixture.h"
#include "../../support/skip_or_fail_on_ci.h"

#include <QPushButton>

#include <filesystem>

namespace quorvel {
namespace {

// Seconds in a day, so a days field of "3" moves a date by 3 × 86,400 = 259,200 seconds.
constexpr std::int64_t day = 86400;

// Each click meets the next refusal in turn, and each step between clicks clears only the refusal
// just met, so the five alerts come out in the order of `expected`.
TEST_F(DateShiftWindowTest, RefusesInOrderAndChangesNothing) {
    const auto apply = [&] { find<QPushButton>("applyButton")->click(); };
    apply();  // nothing listed, no box ticked, zero offset: the first test speaks
    const std::string file = makeFile("file.txt");
    controller->importPaths({file});
    // With every date box unticked, the next click stops at the refusal for having no timestamp
    // chosen.
    for (const char* box : {"createdBox", "modifiedBox", "embeddedBox"}) find<QCheckBox>(box)->setChecked(false);
    apply();
    // Embedded alone gets past the box check, but the offset fields are still empty, so the
    // zero-offset refusal speaks next.
    find<QCheckBox>("embeddedBox")->setChecked(true);
    apply();
    type("daysField", "1");
    apply();  // ExifTool is nowhere
    // Any found path counts as ExifTool here, and a plain text file has no embedded date, so the
    // last refusal is the one about embedded dates.
    exiftool = "/usr/bin/true";
    apply();  // only embedded dates chosen, and the file has none

    // Five clicks give five alerts, and none of them reaches the confirmation question.
    ASSERT_EQ(dialogs->alerts.size(), 5u);
    const char* expected[] = {
        "Select or drop files first.",
        "Pick at least one timestamp to change.",
        "Offset is zero — nothing to do.",
        "Embedded media dates need ExifTool, which is not installed. Install the libimage-exiftool-perl package, or "
        "uncheck that box to shift file timestamps only.",
        "None of the listed files has an embedded date — nothing to do.",
    };
    for (std::size_t i = 0; i < 5; ++i) {
        // The message of each alert is the application title; the reason is in the informative
        // text.
        EXPECT_EQ(dialogs->alerts[i].message, "Quorvel");
        EXPECT_EQ(dialogs->alerts[i].informativeText, QString::fromUtf8(expected[i]));
    }
    EXPECT_TRUE(dialogs->questions.empty());
    EXPECT_EQ(statDates(file).modified, oldModified);
}

// One day and minus 24 hours add up to zero seconds, yet no alert appears and the question is
// asked, so the zero check looks at the fields and not at their sum.
TEST_F(DateShiftWindowTest, FieldsThatCancelOutStillPassTheZeroTest) {
    controller->importPaths({makeFile("file.txt")});
    find<QCheckBox>("embeddedBox")->setChecked(false);
    type("daysField", "1");
    type("hoursField", "-24");
    // Cancel keeps the file as it was; only the question text matters here, and it shows each
    // field as typed: "+1d -24h 0m".
    dialogs->confirmAnswer = false;
    find<QPushButton>("applyButton")->click();
    EXPECT_TRUE(dialogs->alerts.empty());
    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(dialogs->questions[0].informativeText, "Shift 1 file(s) by +1d -24h 0m?");
}

// The first click is made with embedded dates chosen and the second without them, and both are
// cancelled, so only the two question texts differ.
TEST_F(DateShiftWindowTest, ConfirmationNamesTheEmbeddedDatesOnlyWhenTheyShiftAndCancelChangesNothing) {
    exiftool = "/usr/bin/true";  // found; never run, since every answer here is Cancel
    const std::string first = makeFile("a.txt");
    controller->importPaths({first, makeFile("b.txt")});
    type("daysField", "-1");
    dialogs->confirmAnswer = false;
    find<QPushButton>("applyButton")->click();
    find<QCheckBox>("embeddedBox")->setChecked(false);
    find<QPushButton>("applyButton")->click();

    // The first question adds the embedded-date paragraph and counts both text files as having no
    // embedded date; the second, with that box off, is the bare shift line.
    ASSERT_EQ(dialogs->questions.size(), 2u);
    EXPECT_EQ(dialogs->questions[0].message, "Apply offset");
    EXPECT_EQ(dialogs->questions[0].informativeText,
              "Shift 2 file(s) by -1d 0h 0m?\n\nEmbedded Date taken / Media created will also shift (this is the date "
              "photo and video apps show for camera photos and video).\n\n2 file(s) without an embedded date: only their "
              "file dates will shift.");
    EXPECT_EQ(dialogs->questions[1].informativeText, "Shift 2 file(s) by -1d 0h 0m?");
    EXPECT_EQ(dialogs->buttons, (QStringList{"Apply", "Cancel"}));
    EXPECT_EQ(statDates(first).modified, oldModified);
    EXPECT_TRUE(dialogs->alerts.empty());
}

// A file with no embedded date is greyed and says why while embedded dates are chosen, and the
// question counts it apart from the files whose embedded dates move.
TEST_F(DateShiftWindowTest, FilesWithoutAnEmbeddedDateAreGreyedAndCountedApart) {
    exiftool = "/usr/bin/true";  // found; never run, since every answer here is Cancel
    controller->importPaths({makePhoto("photo.jpg"), makeFile("notes.txt")});
    const int notes = rowOf("notes.txt"), photo = rowOf("photo.jpg");
    // Dimming is read from column 3 through `dimmedRole`, and the reason from the tooltip of
    // column 0.
    const auto dimmed = [&](int row) { return table()->index(row, 3).data(DateShiftTableModel::dimmedRole).toBool(); };
    const auto why = [&](int row) { return table()->index(row, 0).data(Qt::ToolTipRole).toString(); };
    type("daysField", "1");
    dialogs->confirmAnswer = false;
    const QString embeddedShift =
        "\n\nEmbedded Date taken / Media created will also shift (this is the date photo and video apps show for "
        "camera photos and video).";

    // While embedded dates are chosen, the text file is dimmed and explains itself, and the photo
    // is neither dimmed nor given a tooltip.
    EXPECT_TRUE(dimmed(notes));
    EXPECT_FALSE(dimmed(photo));
    EXPECT_EQ(why(notes), "No embedded date (Date taken, Media created or Content created): only its file dates will shift.");
    EXPECT_EQ(why(photo), "");
    // First question: the photo and the text file both shift, and the text file counts among those
    // whose file dates alone move.
    find<QPushButton>("applyButton")->click();

    // Embedded dates alone: nothing of the text file would change.
    find<QCheckBox>("createdBox")->setChecked(false);
    find<QCheckBox>("modifiedBox")->setChecked(false);
    // With no file date chosen the tooltip changes from "only its file dates will shift" to "left
    // alone", since nothing of a text file would move.
    EXPECT_EQ(why(notes), "No embedded date (Date taken, Media created or Content created): this file will be left alone.");
    // Second question: only the photo counts as shifting ("Shift 1 file(s)"), and the text file is
    // named as left alone.
    find<QPushButton>("applyButton")->click();

    // Once embedded dates are off, a missing embedded date no longer matters, so the dimming and
    // the tooltip go away; no third click is needed to check that.
    find<QCheckBox>("embeddedBox")->setChecked(false);
    find<QCheckBox>("modifiedBox")->setChecked(true);
    EXPECT_FALSE(dimmed(notes));
    EXPECT_EQ(why(notes), "");

    ASSERT_EQ(dialogs->questions.size(), 2u);
    EXPECT_EQ(dialogs->questions[0].informativeText,
              "Shift 2 file(s) by +1d 0h 0m?" + embeddedShift + "\n\n1 file(s) without an embedded date: only their file "
              "dates will shift.");
    EXPECT_EQ(dialogs->questions[1].informativeText,
              "Shift 1 file(s) by +1d 0h 0m?" + embeddedShift + "\n\n1 file(s) without an embedded date will be left alone.");
}

// No `confirmAnswer` is set here, and the click goes on to write the dates.
TEST_F(DateShiftWindowTest, ApplyMovesTheDatesOnDiskAndShowsThemInTheTable) {
    const std::vector<std::string> files = {makeFile("a.txt"), makeFile("b.txt"), makeFile("c.txt")};
    controller->importPaths(files);
    find<QCheckBox>("embeddedBox")->setChecked(false);
    find<QCheckBox>("createdBox")->setChecked(false);
    type("daysField", "1");

    find<QPushButton>("applyButton")->click();

    EXPECT_EQ(status(), "Done: 3 updated, 0 failed. Refresh the file manager if a date looks stale.");
    EXPECT_TRUE(dialogs->alerts.empty());
    // Every file's modified date moved by exactly one day, 86,400 seconds.
    for (const std::string& file : files) EXPECT_EQ(statDates(file).modified, oldModified.plusSeconds(day));
    // After applying, the table reads the dates again: "modified" now shows the shifted date
    // 2023-11-15 23:13, and because the offset is still one day, the preview column adds another
    // day to 2023-11-16 23:13.
    EXPECT_EQ(cell(0, "modified"), "2023-11-15 23:13");
    EXPECT_EQ(cell(0, "modifiedNew"), "2023-11-16 23:13");
    EXPECT_EQ(controller->files(), files);  // applying keeps the list
}

TEST_F(DateShiftWindowTest, TheStatusLineSaysWhichCreationDatesStayedAndWhy) {
    const std::string file = makeFile("a.txt");
    // The test needs a file system that cannot set creation dates, so it skips on any other.
    if (DateShiftEngine::canSetCreationDate(file)) GTEST_SKIP() << "this file system can set creation dates";
    controller->importPaths({file, makeFile("b.txt")});
    // Ticked by hand, as it stays in a list where some other file can change its creation date.
    find<QCheckBox>("createdBox")->setChecked(true);
    find<QCheckBox>("embeddedBox")->setChecked(false);
    type("minutesField", "5");
    // While the box is ticked, the preview marks a creation date that cannot move with "(can't
    // change)" instead of a new date.
    EXPECT_EQ(cell(0, "createdNew"), "(can't change)");

    find<QPushButton>("applyButton")->click();

    // Both files still count as updated; the sentence at the end counts the files whose creation
    // date stayed.
    EXPECT_EQ(status(), "Done: 2 updated, 0 failed. Refresh the file manager if a date looks stale. Created left unchanged on 2 "
                        "file(s): their file system cannot change it.");
    // Five minutes is 300 seconds.
    EXPECT_EQ(statDates(file).modified, oldModified.plusSeconds(300));
    EXPECT_TRUE(dialogs->alerts.empty());
}

TEST_F(DateShiftWindowTest, FilesThatFailAreCountedAndSummedUpInAnAlert) {
    const std::string kept = makeFile("kept.txt"), gone = makeFile("gone.txt"), last = makeFile("last.txt");
    controller->importPaths({kept, gone, last});
    // The file is removed after it was listed, so it fails only when Apply reads its dates.
    std::filesystem::remove(gone);
    find<QCheckBox>("embeddedBox")->setChecked(false);
    find<QCheckBox>("createdBox")->setChecked(false);
    type("hoursField", "2");

    find<QPushButton>("applyButton")->click();

    // The failure does not stop the run: `last.txt`, after the failed file, is still shifted by
    // two hours (7,200 seconds).
    EXPECT_EQ(status(), "Done: 2 updated, 1 failed. Refresh the file manager if a date looks stale.");
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].message, "Quorvel");
    // The alert opens with the counts, then gives one line per failed file: its base name, a dash
    // and the reason, here the system's error text.
    EXPECT_EQ(dialogs->alerts[0].informativeText,
              "2 updated, 1 failed:\ngone.txt — could not read its dates: No such file or directory");
    EXPECT_EQ(statDates(last).modified, oldModified.plusSeconds(7200));
}

// Files ExifTool could not change are failures: counted, and the first few named with the reason.
TEST_F(DateShiftWindowTest, TheAlertNamesTheFirstFilesThatFailedAndCountsTheRest) {
    exiftool = DateShiftEngine::resolvedExiftoolPath();
    if (!exiftool) QUORVEL_SKIP_OR_FAIL_ON_CI("no ExifTool installed");
    // One real photo and seven text files named `.jpg`; ExifTool cannot write the text files, so
    // seven of eight fail even though their file dates shift.
    std::vector<std::string> files{makePhoto("good.jpg")};
    // The name with a newline in it must still take a single line of the alert; it appears as
    // "b?c.jpg".
    for (const char* name : {"a.jpg", "b\nc.jpg", "d.jpg", "e.jpg", "f.jpg", "g.jpg", "h.jpg"}) files.push_back(makeFile(name));
    controller->importPaths(files);
    find<QCheckBox>("createdBox")->setChecked(false);
    type("daysField", "1");

    find<QPushButton>("applyButton")->click();

    EXPECT_EQ(status(), "Done: 1 updated, 7 failed. Refresh the file manager if a date looks stale.");
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    const QString reason = " — file dates shifted, embedded date not changed: ExifTool could not write the file (";
    const QStringList lines = dialogs->alerts[0].informativeText.split('\n');
    // Seven lines: the counts, five named files, then "and 2 more" for the two left unnamed.
    ASSERT_EQ(lines.size(), 7) << dialogs->alerts[0].informativeText.toStdString();
    EXPECT_EQ(lines[0], "1 updated, 7 failed:");
    const char* named[] = {"a.jpg", "b?c.jpg", "d.jpg", "e.jpg", "f.jpg"};
    for (int i = 0; i < 5; ++i) EXPECT_TRUE(lines[i + 1].startsWith(named[i] + reason)) << lines[i + 1].toStdString();
    EXPECT_EQ(lines[6], "and 2 more");
    // The photo's Date taken moved by one day, from 2024-03-15 14:30 to 2024-03-16 14:30.
    EXPECT_EQ(cell(rowOf("good.jpg"), "finder"), "2024-03-16 14:30 (Date taken)");
}

// Each named file takes one line of the alert, whatever its name holds, and never half a letter.
TEST(DateShiftTexts, TheAlertKeepsExifToolsMessageAndNamesEachFileOnOneShortLine) {
    // Each ü sits right where the kept part would end, so the expected text shows the cut falls
    // between whole letters: 29 a's, an ellipsis, 29 c's, with "ü" + 10 b's + "ü" dropped.
    const std::string a(29, 'a'), b(10, 'b'), c(29, 'c');
    DateShiftApplyResult result;
    result.updated = 4;
    result.failed = 2;
    result.exifError = "Error: stopped";
    // The first name holds a line feed and a carriage return, each of which becomes "?"; the "/p/"
    // folder is dropped from both names.
    result.failures = {{"/p/line\nfeed\r.jpg", "why"}, {"/p/" + a + "ü" + b + "ü" + c, "why not"}};

    // ExifTool's message comes first, with a blank line before the counts.
    EXPECT_EQ(DateShiftTexts::applyAlert(result),
              "Error: stopped\n\n4 updated, 2 failed:\nline?feed?.jpg — why\n" + a + "…" + c + " — why not");
    // No failures and no ExifTool error mean no alert at all, however many files were updated.
    result = {};
    result.updated = 3;
    EXPECT_EQ(DateShiftTexts::applyAlert(result), std::nullopt);
}

TEST_F(DateShiftWindowTest, AnExifToolErrorIsShownWhileTheFileDatesAreStillShifted) {
    const std::string failing = folder / "failing-exiftool";
    writeText(failing, "print STDERR \"Error: broken\\n\"; exit 2;\n");
    exiftool = failing;
    const std::string file = makeFile("a.txt");
    controller->importPaths({file});
    find<QCheckBox>("createdBox")->setChecked(false);
    type("daysField", "3");

    find<QPushButton>("applyButton")->click();

    // The tool's failure does not turn the file into a failure: the status still counts 1 updated
    // and 0 failed, the alert holds only the tool's message, and the modified date moves three
    // days.
    EXPECT_EQ(status(), "Done: 1 updated, 0 failed. Refresh the file manager if a date looks stale.");
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].informativeText, "Error: broken");
    EXPECT_EQ(statDates(file).modified, oldModified.plusSeconds(3 * day));
}

// Minus two days moves Date taken from 2024-03-15 14:30 to 2024-03-13 and modified from 2023-11-14
// 23:13 to 2023-11-12, both read back through the table.
TEST_F(DateShiftWindowTest, EmbeddedDatesShiftThroughExifTool) {
    exiftool = DateShiftEngine::resolvedExiftoolPath();
    if (!exiftool) QUORVEL_SKIP_OR_FAIL_ON_CI("no ExifTool installed");
    const std::string photo = makePhoto("photo.jpg");
    controller->importPaths({photo});
    type("daysField", "-2");

    find<QPushButton>("applyButton")->click();

    // The streamed message is only evaluated when the expectation fails, so `alerts[0]` is read
    // only when an alert exists.
    EXPECT_TRUE(dialogs->alerts.empty()) << dialogs->alerts[0].informativeText.toStdString();
    EXPECT_EQ(cell(0, "finder"), "2024-03-13 14:30 (Date taken)");
    EXPECT_EQ(cell(0, "modified"), "2023-11-12 23:13");
}

// What a killed run left, in the temporary folder and in the state folder, goes before each change.
TEST_F(DateShiftWindowTest, EachChangeFirstRemovesWhatKilledRunsLeft) {
    // Both the temporary folder and the state folder point at one scratch folder for the whole
    // loop.
    const ScratchFolder scratch;
    const ScopedEnvironment temporary("TMPDIR", scratch.path());
    const ScopedEnvironment state("XDG_STATE_HOME", scratch.path());
    controller->importPaths({makeFile("file.txt"), makePhoto("photo.jpg")});
    find<QCheckBox>("embeddedBox")->setChecked(false);
    type("daysField", "1");
    // Each of the three buttons gets its own round, and the leftovers are created again before
    // each click because the previous click removed them.
    for (const char* button : {"applyButton", "matchButton", "undoButton"}) {
        SCOPED_TRACE(button);
        // A folder and a journal file named the way a killed run leaves them; after the click
        // neither may remain.
        const std::string folder = scratch / "qvl-files-Ab12Cd";
        const std::string journal = scratch / "quorvel/change-1.journal.0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9.tmp";
        std::filesystem::create_directories(folder);
        std::filesystem::create_directories(scratch / "quorvel");
        writeText(journal, "quorvel date change 1\n");

        find<QPushButton>(button)->click();

        EXPECT_FALSE(std::filesystem::exists(folder));
        EXPECT_FALSE(std::filesystem::exists(journal));
    }
}

}  // namespace
}  // namespace quorvel
