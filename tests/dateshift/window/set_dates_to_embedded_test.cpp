/*
 * Drives the window's Set File Dates to Date Taken button over a photo with an embedded capture
 * date and a text file without one. The fixture imports both files in SetUp. Each test then sets
 * the fake dialogs' answer, or runs code while the question is open. It checks the question's
 * text, the preview, the status line, the alerts and the dates on disk.
 */
#include "dateshift/date_shift_engine.h"
#include "window_fixture.h"
#include "../../support/skip_or_fail_on_ci.h"

#include <QPushButton>

#include <filesystem>

namespace quorvel {
namespace {

// makePhoto's 14:30 on the wall-clock, in Berlin's winter time.
constexpr Timestamp taken{1710509400, 0};  // 2024-03-15 13:30:00 UTC

// Shares the Date Shift window fixture and adds one dated photo and one undated file, imported in
// that order.
class SetDatesToEmbeddedWindowTest : public DateShiftWindowTest {
protected:
    void SetUp() override {
        photo = makePhoto("photo.jpg");
        undated = makeFile("notes.txt");
        // Every test here needs an embedded date, so a photo without one skips the test, or fails
        // it on CI.
        if (!DateShiftEngine::readEmbeddedDate(photo).value) QUORVEL_SKIP_OR_FAIL_ON_CI("ffmpeg could not make the photo");
        controller->importPaths({photo, undated});
    }

    // Clicks the real button so the controller's whole path runs, question included.
    void setDates() const { find<QPushButton>("matchButton")->click(); }

    // The row's text in the column, found by the file's name.
    QString cellOf(const char* name, std::string_view id) const {
        for (int row = 0; row < table()->rowCount(); ++row) {
            if (cell(row, "file") == QString::fromLatin1(name)) return cell(row, id);
        }
        // A missing row is reported as a test failure, and the empty text returned makes the
        // caller's comparison fail too.
        ADD_FAILURE() << "no row " << name;
        return {};
    }

    // "Created, Modified" where the scratch folder's file system can change creation dates.
    QString fileDates() const {
        return DateShiftEngine::canSetCreationDate(folder.path()) ? QStringLiteral("Created, Modified") : QStringLiteral("Modified");
    }

    std::string photo;
    std::string undated;
};

TEST_F(SetDatesToEmbeddedWindowTest, ThePreviewShowsWhileAskingAndCancelChangesNothing) {
    // A one-day offset gives the preview something other than the embedded date to return to once
    // the question closes.
    type("daysField", "1");
    QString modifiedNew, undatedNew, embeddedNew;
    // The cells are read while the question is open, because the preview shown then differs from
    // the one shown before and after.
    dialogs->whileAsking = [&] {
        modifiedNew = cellOf("photo.jpg", "modifiedNew");
        embeddedNew = cellOf("photo.jpg", "finderNew");
        undatedNew = cellOf("notes.txt", "modifiedNew");
    };
    dialogs->confirmAnswer = false;

    setDates();

    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(dialogs->questions[0].message, "Set File Dates to Date Taken");
    EXPECT_EQ(dialogs->questions[0].informativeText,
              "Set " + fileDates() +
                  " of 1 file(s) to the date embedded in each (Date taken, Media created or Content created)?\n\n"
                  "1 file(s) without an embedded date will be left alone.");
    EXPECT_EQ(dialogs->buttons, (QStringList{"Set Dates", "Cancel"}));
    EXPECT_EQ(modifiedNew, "2024-03-15 14:30");
    EXPECT_EQ(embeddedNew, "");
    EXPECT_EQ(undatedNew, "(no date)");
    // Back to the offset's preview once answered.
    EXPECT_EQ(cellOf("photo.jpg", "modifiedNew"), "2023-11-15 23:13");
    // Declining leaves the photo's modified date on disk as makePhoto set it.
    EXPECT_EQ(statDates(photo).modified, oldModified);
    EXPECT_TRUE(dialogs->alerts.empty());
}

TEST_F(SetDatesToEmbeddedWindowTest, ConfirmedSetsTheDatesAndReportsLikeApply) {
    setDates();

    EXPECT_EQ(statDates(photo).modified, taken);
    // The undated file keeps the date makeFile gave it.
    EXPECT_EQ(statDates(undated).modified, oldModified);
    EXPECT_TRUE(status().startsWith("Done: 1 updated, 0 failed.")) << status().toStdString();
    EXPECT_TRUE(status().endsWith(" 1 file(s) without an embedded date left alone.")) << status().toStdString();
    EXPECT_TRUE(dialogs->alerts.empty());
    EXPECT_EQ(cellOf("photo.jpg", "modified"), "2024-03-15 14:30");
}

TEST_F(SetDatesToEmbeddedWindowTest, AFileGoneWhileAskingFailsAndIsNamed) {
    // Deleting the photo while the question is open makes reading its dates fail after the answer,
    // and the file is then named in the alert.
    dialogs->whileAsking = [&] { std::filesystem::remove(photo); };

    setDates();

    EXPECT_TRUE(status().startsWith("Done: 0 updated, 1 failed.")) << status().toStdString();
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_EQ(dialogs->alerts[0].informativeText,
              "0 updated, 1 failed:\nphoto.jpg — could not read its dates: No such file or directory");
}

TEST_F(SetDatesToEmbeddedWindowTest, RefusesWithoutADateToSetOrAFileDateBox) {
    // With Created and Modified unticked no file date box is left, which gives the first refusal.
    for (const char* box : {"createdBox", "modifiedBox"}) find<QCheckBox>(box)->setChecked(false);
    setDates();  // only the embedded box is ticked
    // Accessed counts as a file date box, so the next two refusals concern the list: first empty,
    // then holding only the undated file.
    find<QCheckBox>("accessedBox")->setChecked(true);
    controller->clearFiles();
    setDates();
    controller->importPaths({undated});
    setDates();

    ASSERT_EQ(dialogs->alerts.size(), 3u);
    EXPECT_EQ(dialogs->alerts[0].informativeText, "Pick at least one timestamp to change.");
    EXPECT_EQ(dialogs->alerts[1].informativeText, "Select or drop files first.");
    EXPECT_EQ(dialogs->alerts[2].informativeText, "None of the listed files has an embedded date — nothing to do.");
    EXPECT_TRUE(dialogs->questions.empty());
    // Even with Accessed ticked, the undated file's access time stays at the oldModified that
    // makeFile set.
    EXPECT_EQ(statDates(undated).accessed, oldModified);
}

}  // namespace
}  // namespace quorvel
