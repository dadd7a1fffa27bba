/*
 * Tests undoing a date change from the Date Shift window, and the journal the undo reads. The
 * fixture gives the controller a DateChangeJournal inside the scratch folder, and each Apply
 * writes a record there. The Undo button and the Edit menu item are offered while a record exists,
 * and undo works on the newest entry. The tests cover the confirmation, an undo that leaves one
 * file behind, an Apply refused when its record cannot be written, and a process killed between
 * passes.
 */
#include "dateshift/date_change_journal.h"
#include "dateshift/undo_date_change.h"
#include "dateshift/window/batched_apply.h"
#include "ui/main_menu_builder.h"
#include "window_fixture.h"
#include "../../support/menu_lookup.h"

#include <QPushButton>

#include <csignal>

namespace quorvel {
namespace {

using testing_support::enabledWhileOpen;
using testing_support::menuItem;
using testing_support::menuTitled;

// Seconds in one day, matching the one-day offset typed in the tests.
constexpr std::int64_t day = 86400;

class UndoDateChangeWindowTest : public DateShiftWindowTest {
protected:
    // Replaces the base fixture's controller with one that uses this test's journal, made after
    // the main menu is installed.
    UndoDateChangeWindowTest() {
        MainMenuBuilder::install({});
        makeController([this](DateShiftWindowServices& services) { services.journal = journal; });
    }

    // Base class members are built first, so the scratch folder already exists when this journal
    // is placed inside it.
    DateChangeJournal journal{folder / "state"};
};

TEST_F(UndoDateChangeWindowTest, EditMenuAndTheButtonUndoTheLastApply) {
    const std::string file = makeFile("a.txt");
    controller->importPaths({file});
    // Only file dates are shifted, so a plain text file is enough.
    find<QCheckBox>("embeddedBox")->setChecked(false);
    type("daysField", "1");
    controller->showWindow();
    // The window must be active before its menu bar is inspected.
    ASSERT_TRUE(QTest::qWaitForWindowActive(controller->window()));
    QMenu* edit = menuTitled(*controller->window(), "Edit");
    ASSERT_NE(edit, nullptr);
    ASSERT_NE(menuItem(edit, "Undo Date Change"), nullptr);
    // Nothing is recorded yet, so the item exists but is disabled and the button is hidden.
    EXPECT_FALSE(enabledWhileOpen(edit, "Undo Date Change"));
    EXPECT_TRUE(find<QPushButton>("undoButton")->isHidden());

    find<QPushButton>("applyButton")->click();
    ASSERT_EQ(statDates(file).modified, oldModified.plusSeconds(day));
    EXPECT_FALSE(find<QPushButton>("undoButton")->isHidden());
    EXPECT_TRUE(enabledWhileOpen(edit, "Undo Date Change"));

    // Asked first; declining changes nothing.
    dialogs->confirmAnswer = false;
    find<QPushButton>("undoButton")->click();
    // Two questions, because the Apply asked one before this undo.
    ASSERT_EQ(dialogs->questions.size(), 2u);
    EXPECT_EQ(dialogs->questions.back().message, "Undo Date Change");
    EXPECT_EQ(dialogs->questions.back().informativeText, "Put back the dates of 1 file(s) as they were before the shift by +1d 0h 0m?");
    EXPECT_EQ(statDates(file).modified, oldModified.plusSeconds(day));

    dialogs->confirmAnswer = true;
    // The menu item follows the same path as the button, this time with a yes.
    menuItem(edit, "Undo Date Change")->trigger();
    EXPECT_EQ(statDates(file).modified, oldModified);
    EXPECT_EQ(status(), "Undone: 1 put back, 0 failed. Refresh the file manager if a date looks stale.");
    EXPECT_TRUE(dialogs->alerts.empty());
    // Row 0 shows the date put back: oldModified is 2023-11-14 23:13 in the fixture's Berlin time.
    EXPECT_EQ(cell(0, "modified"), "2023-11-14 23:13");
    EXPECT_TRUE(find<QPushButton>("undoButton")->isHidden());
    EXPECT_FALSE(enabledWhileOpen(edit, "Undo Date Change"));
}

// An undo that leaves a file keeps the change, with that file alone, as the newest: undoing again
// tries the file again and never reaches the change before it.
TEST_F(UndoDateChangeWindowTest, AnUndoThatLeavesAFileKeepsItsChangeBeforeAnyOlderOne) {
    const std::string older = makeFile("older.txt");
    const std::string a = makeFile("a.txt");
    const std::string b = makeFile("b.txt");
    find<QCheckBox>("embeddedBox")->setChecked(false);
    type("daysField", "1");
    controller->importPaths({older});
    find<QPushButton>("applyButton")->click();
    find<QPushButton>("clearButton")->click();
    controller->importPaths({a, b});
    find<QPushButton>("applyButton")->click();
    // A date newer than either shift, set on b after its Apply, so the undo sees b as changed
    // since.
    const Timestamp touched{1750000000, 1};
    ASSERT_TRUE(setDates(b, touched, touched));

    // The second attempt must meet b's kept record again rather than reach the older file's
    // change.
    for (int attempt = 1; attempt <= 2; ++attempt) {
        SCOPED_TRACE(attempt);
        find<QPushButton>("undoButton")->click();
        EXPECT_EQ(statDates(a).modified, oldModified);
        EXPECT_EQ(statDates(b).modified, touched);
        EXPECT_EQ(statDates(older).modified, oldModified.plusSeconds(day));
        EXPECT_TRUE(status().contains("Skipped 1 file(s): 1 changed since. The files not put back stay recorded")) << status().toStdString();
        EXPECT_FALSE(find<QPushButton>("undoButton")->isHidden());
        // A fresh journal over the same folder reads what is actually on disk.
        const std::optional<DateChangeJournal::Entry> kept = DateChangeJournal(journal.folder()).newest();
        ASSERT_TRUE(kept);
        ASSERT_EQ(kept->record.files.size(), 1u);
        EXPECT_EQ(kept->record.files[0].path, b);
    }
}

TEST_F(UndoDateChangeWindowTest, ApplyChangesNothingWhenItsRecordCannotBeWritten) {
    const std::string file = makeFile("a.txt");
    writeText(folder / "blocked", "a file where the journal's folder would go");
    // A plain file sits where the journal's folder must be created, so the record cannot be
    // written.
    makeController([&](DateShiftWindowServices& services) { services.journal = DateChangeJournal(folder / "blocked/quorvel"); });
    controller->importPaths({file});
    find<QCheckBox>("embeddedBox")->setChecked(false);
    type("daysField", "1");

    find<QPushButton>("applyButton")->click();

    // The file keeps its date because the record comes before any file is touched.
    EXPECT_EQ(statDates(file).modified, oldModified);
    ASSERT_EQ(dialogs->alerts.size(), 1u);
    EXPECT_TRUE(dialogs->alerts[0].informativeText.startsWith("Nothing was changed: the record that lets Undo Date Change"));
}

// The record is on disk before the first file changes: an Apply killed after its first pass of
// files can be undone for those, and the files it never reached are left as they are.
TEST_F(UndoDateChangeWindowTest, AnApplyKilledHalfwayIsUndoneForWhatItDid) {
    std::vector<std::string> files;
    // 1000 files need more than one pass, so a kill after the first pass leaves some files
    // untouched.
    for (int i = 0; i < 1000; ++i) files.push_back(makeFile("file-" + std::to_string(i) + ".txt"));
    const DateShiftOffset offset{1, 0, 0};
    const DateShiftTargets targets{.modified = true, .accessed = true};

    // The child writes the record, then kills itself from the first progress report, which comes
    // after the first pass; any normal exit fails the expectation of SIGKILL.
    EXPECT_EXIT(
        {
            if (journal.write(describeOffsetChange(files, offset, targets))) std::_Exit(1);
            applyInBatches(files, offset, targets, std::nullopt, [](std::size_t) { std::raise(SIGKILL); });
            std::_Exit(0);
        },
        ::testing::KilledBySignal(SIGKILL), "");
    // Counts the files whose modified date moved, which must be exactly one pass's worth.
    const auto shifted = std::ranges::count_if(files, [](const std::string& f) { return statDates(f).modified != oldModified; });
    ASSERT_EQ(shifted, static_cast<std::ptrdiff_t>(applyBatchSize(files.size())));

    const std::optional<DateChangeJournal::Entry> last = DateChangeJournal(journal.folder()).newest();
    ASSERT_TRUE(last);
    // A new journal object reads the record the killed child left on disk.
    const DateChangeUndoResult result = undoChange(last->record, std::nullopt);

    EXPECT_EQ(result.count(UndoOutcome::putBack), shifted);
    // Files the Apply never reached already hold their old dates and are counted as such, and the
    // undo is still complete.
    EXPECT_EQ(result.count(UndoOutcome::alreadyAsBefore), 1000 - shifted);
    EXPECT_TRUE(result.complete());
    for (const std::string& file : files) {
        ASSERT_EQ(statDates(file).modified, oldModified) << file;
        ASSERT_EQ(statDates(file).accessed, oldModified) << file;
    }
}

}  // namespace
}  // namespace quorvel
