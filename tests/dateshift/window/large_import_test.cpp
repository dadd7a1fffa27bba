/*
 * Tests imports large or slow enough to show a progress dialog, ask a question or be cancelled.
 * LargeImportTest builds file trees and snapshots the list, row count, count label and status as a
 * `Listed`, so a refused or cancelled import can be compared with the state before it. Each test
 * builds its own controller through `makeController`, swapping in services: the confirmation
 * limit, how soon progress shows, and replacement `collect` and `readRows` functions that stall
 * until cancelled. WhenProgressShows polls from the main thread for the modal progress dialog and
 * acts on it once, standing in for a user pressing Cancel or Escape. The plain ImportTexts test
 * checks number grouping and the wording of the import question.
 */
#include "dateshift/date_shift_engine.h"
#include "dateshift/window/import_texts.h"
#include "window_fixture.h"

#include <QApplication>
#include <QProgressDialog>
#include <QPushButton>
#include <QRegularExpression>
#include <QTimer>

#include <atomic>
#include <filesystem>
#include <thread>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Acts once on the progress dialog, from the main thread, as soon as one whose label starts with
// `label` and contains `showing` is up.
class WhenProgressShows {
public:
    // A one-millisecond timer runs on the main thread and checks the active modal widget; the
    // lambda captures `this`, so the object has to outlive the import it watches.
    WhenProgressShows(const char* label, const char* showing, std::function<void(QProgressDialog&)> act) {
        QObject::connect(&look, &QTimer::timeout, [this, label, showing, act] {
            auto* dialog = qobject_cast<QProgressDialog*>(QApplication::activeModalWidget());
            // Nothing is done until a visible progress dialog is up, and nothing more after the
            // first action.
            if (acted || dialog == nullptr || !dialog->isVisible()) return;
            if (!dialog->labelText().startsWith(QString::fromUtf8(label)) || !dialog->labelText().contains(QString::fromUtf8(showing)))
                return;
            // `acted` is set before `act` runs, so a timeout delivered while `act` is still
            // running finds it true and does nothing.
            acted = true;
            shownLabel = dialog->labelText();
            act(*dialog);
        });
        look.start(1);
    }

    bool acted = false;
    QString shownLabel;

private:
    // The timer is a member, so it stops, and the polling with it, when the object goes out of
    // scope.
    QTimer look;
};

// Clicks the first QPushButton found among the dialog's children.
void pressCancel(QProgressDialog& dialog) { dialog.findChild<QPushButton*>()->click(); }

// What the list looks like, to compare before and after an import that should leave it alone.
struct Listed {
    std::vector<std::string> files;
    int rows;
    QString count, status;
    bool operator==(const Listed&) const = default;
};

void PrintTo(const Listed& listed, std::ostream* out) {
    *out << listed.files.size() << " files, " << listed.rows << " rows, \"" << listed.count.toStdString() << "\", \""
         << listed.status.toStdString() << '"';
}

class LargeImportTest : public DateShiftWindowTest {
protected:
    // `count` files in the folder `name` and a subfolder of it.
    std::string makeTree(const std::string& name, int count) {
        // Even-numbered files go into the folder and odd ones into `sub`; with 3 files, 0 and 2
        // sit on top and 1 below.
        std::filesystem::create_directories(folder / (name + "/sub"));
        for (int i = 0; i < count; ++i) makeFile(name + (i % 2 == 0 ? "/" : "/sub/") + std::to_string(i));
        return folder / name;
    }

    Listed listed() const { return {controller->files(), table()->rowCount(), count(), status()}; }
};

TEST_F(LargeImportTest, MoreNewFilesThanTheLimitAreAskedAboutAndDecliningKeepsTheList) {
    // 1,002 files, one of them listed first, leave 1,001 new ones, which is above the limit of
    // 1,000, so the question is asked.
    makeController([](DateShiftWindowServices& services) { services.confirmImportAbove = 1000; });
    const std::string big = makeTree("big", 1002);
    controller->importPaths({big + "/0"});
    const Listed before = listed();

    dialogs->confirmAnswer = false;
    controller->importPaths({big});
    ASSERT_EQ(dialogs->questions.size(), 1u);
    EXPECT_EQ(dialogs->questions[0].message, "Import files");
    // The file listed already is not counted.
    EXPECT_EQ(dialogs->questions[0].informativeText, QString::fromStdString("Import 1,001 files from " + big + "?"));
    EXPECT_EQ(dialogs->buttons, (QStringList{"Import", "Cancel"}));
    // Declining leaves files, rows, count and status exactly as they were.
    EXPECT_EQ(listed(), before);

    dialogs->confirmAnswer = true;
    controller->importPaths({big});
    EXPECT_EQ(dialogs->questions.size(), 2u);
    EXPECT_EQ(controller->files().size(), 1002u);
    EXPECT_EQ(table()->rowCount(), 1002);
    EXPECT_EQ(status(), "Added 1001. Live preview updates as you change the offset.");

    // Up to the limit itself nothing is asked.
    makeController([](DateShiftWindowServices& services) { services.confirmImportAbove = 1002; });
    // The new controller starts with an empty list and no recorded questions, so all 1,002 files
    // are new, which equals the limit and is not above it.
    controller->importPaths({big});
    EXPECT_TRUE(dialogs->questions.empty());
    EXPECT_EQ(controller->files().size(), 1002u);
}

TEST_F(LargeImportTest, CancellingTheWalkStopsItAndKeepsTheListAsItWas) {
    std::atomic<bool> endless{false}, walkEnded{false};
    makeController([&](DateShiftWindowServices& services) {
        // A zero delay shows the progress dialog at once, so WhenProgressShows can find it.
        services.progressAfter = 0ms;
        // A walk of a tree without end finds a file at every step until it is told to stop.
        services.collect = [&](const std::vector<std::string>& paths, const DateShiftEngine::CollectProgress& keepGoing) {
            // Until `endless` is set, the real walk runs, as the first import in this test needs.
            if (!endless) return DateShiftEngine::collect(paths, keepGoing);
            // `keepGoing` is told how many files have been found, and the walk ends only once it
            // answers false after the cancel.
            for (std::size_t found = 0; keepGoing(found); ++found) std::this_thread::yield();
            walkEnded = true;
            // `never.txt` really exists, so if the cancelled walk's result were used it would be
            // listed; the unchanged list shows it is thrown away.
            return std::vector<std::string>{folder / "never.txt"};
        };
    });
    controller->importPaths({makeFile("kept.txt"), makeFile("other.txt")});
    makeFile("never.txt");
    const Listed before = listed();

    endless = true;
    WhenProgressShows cancel("Looking for files…", "found so far", pressCancel);
    controller->importPaths({folder.path()});

    // The label gives the count found so far, grouped with commas, with "file" singular or plural.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^Looking for files…\n[1-9][0-9,]* files? found so far$"))
                    .match(cancel.shownLabel)
                    .hasMatch())
        << cancel.shownLabel.toStdString();
    // The walk itself ended because it was told to stop.
    EXPECT_TRUE(walkEnded);
    EXPECT_TRUE(dialogs->questions.empty());
    EXPECT_EQ(listed(), before);
    EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
}

TEST_F(LargeImportTest, CancellingWhileDatesAreReadKeepsTheListAsItWas) {
    std::atomic<bool> slowDisk{false};
    makeController([&](DateShiftWindowServices& services) {
        services.progressAfter = 0ms;
        services.readRows = [&](const std::vector<std::string>& files, const ProgressReport& progress, std::stop_token stop) {
            // Rows are read as usual, then held back for as long as the disk is slow and no stop
            // has been requested.
            std::vector<DateShiftRow> rows = readRows(files, progress, stop);
            // On a slow disk the reading lasts until it is cancelled.
            while (slowDisk && !stop.stop_requested()) std::this_thread::yield();
            return rows;
        };
    });
    controller->importPaths({makeFile("first.txt")});
    const std::string album = makeTree("album", 3);
    const Listed before = listed();

    slowDisk = true;
    // Escape cancels as the button does.
    WhenProgressShows cancel("Reading file dates…", "", [](QProgressDialog& dialog) { dialog.reject(); });
    controller->importPaths({album});
    // The dialog was found and rejected.
    EXPECT_TRUE(cancel.acted);
    EXPECT_EQ(listed(), before);

    // The files of the cancelled import were forgotten entirely, so they can come in again.
    slowDisk = false;
    controller->importPaths({album});
    // The first file and the album's three.
    EXPECT_EQ(controller->files().size(), 4u);
    EXPECT_EQ(status(), "Added 3. Live preview updates as you change the offset.");
}

TEST_F(LargeImportTest, TheWalkRunsOffTheMainThreadWhileTheMainThreadServesItsEvents) {
    std::atomic<bool> timerFired{false};
    std::thread::id walker;
    makeController([&](DateShiftWindowServices& services) {
        services.progressAfter = 1h;  // no dialog is needed for the events to be served
        services.collect = [&](const std::vector<std::string>& paths, const DateShiftEngine::CollectProgress& keepGoing) {
            // The walk records its thread and then waits for a timer that only the main thread's
            // event loop can fire, so a walk run on the main thread would never end.
            walker = std::this_thread::get_id();
            while (!timerFired) std::this_thread::yield();
            return DateShiftEngine::collect(paths, keepGoing);
        };
    });
    const std::string file = makeFile("a.txt");
    QTimer::singleShot(0, [&] { timerFired = true; });

    controller->importPaths({file});

    EXPECT_NE(walker, std::this_thread::get_id());
    EXPECT_EQ(controller->files(), std::vector<std::string>{file});
}

TEST_F(LargeImportTest, AnImportArrivingWhileALargeOneIsAskedAboutFollowsIt) {
    // A limit of 2 makes the three-file album ask; `whileAsking` starts a second import while that
    // question is open.
    makeController([](DateShiftWindowServices& services) { services.confirmImportAbove = 2; });
    const std::string album = makeTree("album", 3), late = makeFile("late.txt");
    dialogs->whileAsking = [&] { controller->importPaths({late}); };

    controller->importPaths({album});
    EXPECT_EQ(controller->files().size(), 3u);  // the late one waits for the first import to end

    // The late import lands only once events are served after the first import ends, and it goes
    // to the end of the list.
    EXPECT_TRUE(QTest::qWaitFor([&] { return controller->files().size() == 4; }));
    EXPECT_EQ(controller->files().back(), late);
}

TEST(ImportTexts, NumbersAreGroupedAndThePlacesNamed) {
    // Groups of three digits are separated by commas from 1,000 up.
    EXPECT_EQ(DateShiftTexts::grouped(0), "0");
    EXPECT_EQ(DateShiftTexts::grouped(999), "999");
    EXPECT_EQ(DateShiftTexts::grouped(1000), "1,000");
    EXPECT_EQ(DateShiftTexts::grouped(488709), "488,709");
    EXPECT_EQ(DateShiftTexts::grouped(1234567), "1,234,567");
    const struct {
        std::vector<std::string> places;
        const char* question;
    } cases[] = {
        {{"/"}, "Import 488,709 files from /?"},
        {{"/home/a", "/srv"}, "Import 488,709 files from /home/a and /srv?"},
        {{"/", "/home/a", "/srv"}, "Import 488,709 files from / and 2 other places?"},
    };
    for (const auto& c : cases) EXPECT_EQ(DateShiftTexts::importQuestion(488709, c.places), c.question);
    EXPECT_EQ(DateShiftTexts::foundSoFar(12345), "12,345 files found so far");
}

}  // namespace
}  // namespace quorvel
