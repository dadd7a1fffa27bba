/*
 * Tests three helpers of the Date Shift window: the modal progress shown by runLongWork, the
 * passes of applyInBatches, and the picker that takes files and folders in one choice. In the
 * progress test, a main-thread timer inspects the dialog while the worker spins on a shared atomic
 * flag, so the work cannot end before the dialog has been examined. The batch tests check the
 * cumulative progress reports and the failures merged from every pass. They also check how a photo
 * reached under two names in different passes is counted.
 */
#include "dateshift/date_shift_engine.h"
#include "dateshift/window/batched_apply.h"
#include "dateshift/window/files_and_folders_dialog.h"
#include "dateshift/window/long_work.h"
#include "../../support/skip_or_fail_on_ci.h"
#include "../media_fixtures.h"
#include "../scratch_folder.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QProgressDialog>
#include <QPushButton>
#include <QTimer>

#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <thread>

namespace quorvel {
namespace {

TEST(LongWork, ShowsAModalProgressThatCannotBeCancelledWhileTheWindowStaysBlocked) {
    QWidget window;
    window.show();
    // seen is the only handshake between the timer and the work: after reporting 2, the work waits
    // until the dialog has been recorded.
    std::atomic<bool> seen{false};
    QString label, bar;
    bool cancellable = true, modal = false, windowBlocked = false, survivedEscapeAndClose = false;
    // Looks at the dialog from the main thread while the work waits for it.
    QTimer look;
    QObject::connect(&look, &QTimer::timeout, [&] {
        auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
        // Waits until the dialog is up and showing the first report of 2, and the seen check keeps
        // the snapshot to one even though the timer keeps firing.
        if (dialog == nullptr || seen || dialog->value() != 2) return;
        label = dialog->labelText();
        bar = dialog->findChild<QProgressBar*>()->text();
        // A push button inside the dialog would be a cancel button, so its absence is what cannot
        // be cancelled means here.
        cancellable = dialog->findChild<QPushButton*>() != nullptr;
        modal = dialog->isModal();
        windowBlocked = QApplication::activeModalWidget() != &window;
        // reject and close act as Escape and the close box, and the dialog still being visible
        // afterwards shows that neither dismisses it while work runs.
        dialog->reject();
        dialog->close();
        survivedEscapeAndClose = dialog->isVisible();
        seen = true;
    });
    // Polls every 10 ms; a Qt timer fires only while the main thread's event loop runs, so the
    // check depends on runLongWork keeping that loop turning.
    look.start(10);

    std::size_t reported = 0;
    // The total is 5, so after progress(2) the bar reads "2 of 5 files".
    runLongWork(&window, "Reading file dates…", 5, [&](const ProgressReport& progress) {
        progress(2);
        while (!seen) std::this_thread::yield();
        progress(5);
        reported = 5;
    }, std::chrono::milliseconds(0));

    EXPECT_EQ(reported, 5u);
    EXPECT_EQ(label, "Reading file dates…");
    EXPECT_EQ(bar, "2 of 5 files");
    EXPECT_FALSE(cancellable);
    EXPECT_TRUE(survivedEscapeAndClose);
    EXPECT_TRUE(modal);
    EXPECT_TRUE(windowBlocked);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);  // gone with the work
}

TEST(BatchedApply, CountsEveryPassAndReportsEachExifToolMessageOnce) {
    const ScratchFolder folder;
    const std::string failing = folder / "failing-exiftool";
    // A script that prints "broken" to standard error and exits 2, given as the ExifTool path, so
    // every pass that calls it fails the same way.
    writeText(failing, "print STDERR \"broken\\n\"; exit 2;\n");
    std::vector<std::string> paths;
    for (int i = 0; i < 600; ++i) {
        paths.push_back(folder / ("f" + std::to_string(i)));
        writeText(paths.back(), "x");
    }
    // The missing path sits at index 300 of 601, inside the second pass (indices 250 to 499), and
    // is the one file expected to fail.
    paths.insert(paths.begin() + 300, folder / "gone");
    // 601 paths in passes of 250 give passes of 250, 250 and 101.
    ASSERT_EQ(applyBatchSize(paths.size()), 250u);  // three passes

    std::vector<std::size_t> reports;
    const DateShiftApplyResult result = applyInBatches(paths, {0, 0, 1}, {false, true, false, true}, failing,
                                                       [&](std::size_t done) { reports.push_back(done); });

    // Reports are running totals after each pass, ending at 601 with the missing file included,
    // and the script's message is kept once rather than once per pass.
    EXPECT_EQ(reports, (std::vector<std::size_t>{250, 500, 601}));
    EXPECT_EQ(result.updated, 600);
    EXPECT_EQ(result.failed, 1);
    EXPECT_EQ(result.exifError, "broken");
    ASSERT_EQ(result.failures.size(), 1u);
    EXPECT_EQ(result.failures[0].path, folder / "gone");
    // A list of 10000 gets passes of 500, so the pass size depends on the length of the list.
    EXPECT_EQ(applyBatchSize(10000), 500u);
}

// A photo named in the first pass and again in the second still moves once, and the failures of
// every pass come back in the order of the list.
TEST(BatchedApply, AFileNamedInTwoPassesMovesOnceAndFailuresKeepTheirOrder) {
    const auto exiftool = DateShiftEngine::resolvedExiftoolPath();
    // Needs a real ExifTool because the embedded date on disk must actually change.
    if (!exiftool) QUORVEL_SKIP_OR_FAIL_ON_CI("no ExifTool installed");
    const ScratchFolder folder;
    std::vector<std::string> paths;
    for (int i = 0; i < 500; ++i) {
        paths.push_back(folder / ("f" + std::to_string(i) + ".txt"));
        writeText(paths.back(), "x");
    }
    const std::string photo = folder / "photo.jpg";
    ASSERT_TRUE(makeImage(photo));
    writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2024:03:15 14:30:00"}});
    const auto before = DateShiftEngine::readEmbeddedDate(photo).value;
    // A hard link gives the same file a second name, so shifting it under both names would move
    // its date by two days.
    std::filesystem::create_hard_link(photo, folder / "again.jpg");
    // After the two inserts below, the photo stays at index 0 in the first pass, again.jpg moves
    // to 401 in the second, gone-first lands at 10 and gone-later at 451.
    paths[0] = photo;
    paths[400] = folder / "again.jpg";
    paths.insert(paths.begin() + 450, folder / "gone-later");
    paths.insert(paths.begin() + 10, folder / "gone-first");
    // 502 paths still give passes of 250, with the third pass holding two paths.
    ASSERT_EQ(applyBatchSize(paths.size()), 250u);

    const DateShiftApplyResult result =
        applyInBatches(paths, {1, 0, 0}, {false, false, false, true}, exiftool, [](std::size_t) {});

    // The date is one day later, not two, though the photo is listed under two names.
    EXPECT_EQ(DateShiftEngine::readEmbeddedDate(photo).value, before->plusSeconds(86400));
    // 498 text files plus both names of the photo make 500 updated, even though the photo's date
    // moved only once.
    EXPECT_EQ(result.updated, 500);
    ASSERT_EQ(result.failures.size(), 2u);
    EXPECT_EQ(result.failures[0].path, folder / "gone-first");
    EXPECT_EQ(result.failures[1].path, folder / "gone-later");
}

TEST(FilesAndFoldersDialog, TakesFilesAndFoldersChosenTogether) {
    const ScratchFolder folder;
    std::filesystem::create_directories(folder / "sub");
    writeText(folder / "a.jpg", "x");
    FilesAndFoldersDialog dialog(nullptr, "Select files to offset");
    EXPECT_EQ(dialog.windowTitle(), "Select files to offset");
    // The widget-based dialog is what lets the test reach Qt's file name field by its object name
    // below.
    EXPECT_TRUE(dialog.testOption(QFileDialog::DontUseNativeDialog));
    dialog.setDirectory(QString::fromStdString(folder.path()));
    // A file and a folder are typed together as quoted names, the way the dialog writes a multiple
    // selection.
    dialog.findChild<QLineEdit*>("fileNameEdit")->setText("\"a.jpg\" \"sub\"");

    dialog.accept();

    EXPECT_EQ(dialog.result(), QDialog::Accepted);
    QStringList chosen = dialog.chosenPaths();
    // Sorted so that only the set of chosen paths is compared, not their order.
    chosen.sort();
    EXPECT_EQ(chosen, (QStringList{QString::fromStdString(folder / "a.jpg"), QString::fromStdString(folder / "sub")}));
}

}  // namespace
}  // namespace quorvel
