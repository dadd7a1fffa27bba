/*
 * Tests the shared CaptureController against a FakeCaptureBackend with two side-by-side displays,
 * red at scale 1 and blue at scale 2. Alerts, the destination menu and the save panel are swapped
 * for lambdas that record what would have been shown. A region capture runs through start, settle,
 * overlay, a key press and then the menu, while full-screen and window captures go straight to the
 * menu. The menu presenter returns the action that matches `choice`, or null when there is none,
 * which leaves the capture pending. presentDestinationMenu is also called directly to drive each
 * destination.
 */
#include "capture/controller/capture_controller.h"

#include "capture/controller/destination_menu.h"
#include "capture/overlay_view.h"
#include "fake_capture_backend.h"
#include "platform/global_coordinates.h"
#include "toast_text.h"
#include "ui/hud.h"
#include "ui/modal_alert.h"
#include "ui/save_panel.h"

#include <QClipboard>
#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QLabel>
#include <QMenu>
#include <QMimeData>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <gtest/gtest.h>

#include <memory>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

// Runs the queued capture step.
void settle() {
    // Two passes, so that events posted while the first pass runs are also handled before the test
    // checks the controller's state.
    QCoreApplication::processEvents();
    QCoreApplication::processEvents();
}

class CaptureControllerTest : public ::testing::Test {
protected:
    // One presentation of the destination menu: titles in order with "-" for each separator,
    // shortcuts for non-separator items only, the global point the menu was asked to open at, and
    // whether the controller was busy at that moment.
    struct MenuShown {
        QStringList titles;
        QStringList shortcuts;
        QPoint location;
        bool busyWhileOpen;
    };

    void SetUp() override {
        // Display 1 spans x 0 to 400 and display 2 spans x 400 to 800, both 800 points tall; the
        // fields are number, frame, scale and fill colour.
        backend->displays = {{1, {0, 0, 400, 800}, 1, Qt::red}, {2, {400, 0, 400, 800}, 2, Qt::blue}};
        ScreenCapturer::setBackend(backend);
        // Every alert is recorded as its message and informative text and answered with 2; no test
        // here looks at the answer.
        ModalAlert::setRunner([this](const ModalAlert::Alert& alert) {
            alerts.push_back(alert.message);
            reasons.push_back(alert.informative);
            return 2;
        });
        // Stands in for showing the menu: a null return means it was dismissed without a choice,
        // which happens whenever `choice` is empty or matches no item.
        controller.setMenuPresenter([this](QMenu& menu, QPoint location) -> QAction* {
            // Busy is sampled as the menu opens, before any choice is acted on.
            MenuShown shown{{}, {}, location, controller.isBusy()};
            QAction* chosen = nullptr;
            for (QAction* action : menu.actions()) {
                if (action->isSeparator()) {
                    shown.titles << QStringLiteral("-");
                    continue;
                }
                shown.titles << DestinationMenu::titleOf(action);
                // The text after the first tab, or empty when there is none; "Cancel" yields "" in
                // the expectations below.
                shown.shortcuts << action->text().section(QLatin1Char('\t'), 1);
                if (choice && DestinationMenu::itemOf(action) == *choice) {
                    chosen = action;
                }
            }
            menus.push_back(shown);
            return chosen;
        });
        // An empty savePath makes the panel answer as if it were cancelled.
        SavePanel::setDialog([this](const SavePanel::Request& request) {
            suggestedNames << request.proposedName;
            return savePath;
        });
    }

    // The controller outlives the fixture, so the hooks that capture `this` are cleared and any
    // pending result is dropped before the fixture goes; settle runs whatever is still queued.
    void TearDown() override {
        controller.setMenuPresenter(nullptr);
        SavePanel::setDialog(nullptr);
        controller.destCancel();
        ModalAlert::setRunner(nullptr);
        ScreenCapturer::setBackend(nullptr);
        settle();
    }

    // Starts a region capture and answers the overlay with Space on the first display.
    void captureFirstDisplayWithSpace() {
        // The capture runs as a queued step, so the overlay exists only after settle.
        controller.startRegionCapture();
        settle();
        ASSERT_NE(controller.currentOverlay(), nullptr);
        controller.currentOverlay()->keyView()->keyDown(OverlayView::spaceKeyCode);
    }

    // The same instance serves every test, so any state one test leaves behind reaches the next
    // unless TearDown clears it.
    CaptureController& controller = CaptureController::shared();
    std::shared_ptr<FakeCaptureBackend> backend = std::make_shared<FakeCaptureBackend>();
    std::vector<QString> alerts;
    std::vector<QString> reasons;
    std::vector<MenuShown> menus;
    std::optional<DestinationMenu::Item> choice;
    QStringList suggestedNames;
    std::optional<QString> savePath;
};

TEST_F(CaptureControllerTest, OneRegionCaptureAtATime) {
    controller.startRegionCapture();
    // Issued before settle, so the first request's queued step has not yet run; it is still
    // dropped.
    controller.startRegionCapture();
    settle();
    ASSERT_NE(controller.currentOverlay(), nullptr);
    EXPECT_EQ(controller.currentOverlay()->windows().size(), 2u);
    controller.startRegionCapture();
    settle();
    // Two displays captured once: the second and third requests were dropped.
    EXPECT_EQ(backend->requests.size(), 2u);
    EXPECT_TRUE(controller.isBusy());

    controller.currentOverlay()->keyView()->keyDown(OverlayView::spaceKeyCode);
    ASSERT_EQ(menus.size(), 1u);
    // On the overlay path, the controller is already free by the time the menu opens.
    EXPECT_FALSE(menus[0].busyWhileOpen);
    EXPECT_EQ(menus[0].titles, QStringList({"Copy to Clipboard", "Save to Desktop", "Save As\u2026", "Open in Editor",
                                            "Copy Text", "-", "Cancel"}));
    EXPECT_EQ(menus[0].shortcuts, QStringList({"Ctrl+C", "Ctrl+D", "Ctrl+S", "Ctrl+E", "Ctrl+T", ""}));
    // Wider than 40 points: 6 points in from the capture's top-left corner.
    EXPECT_EQ(menus[0].location, GlobalCoordinates::toQt(Point{6, 794}).toPoint());
    // Dismissed without a choice: the capture stays pending.
    ASSERT_TRUE(controller.pendingResult());
    // Red means the capture came from display 1, the display Space was pressed on.
    EXPECT_EQ(controller.pendingResult()->image.pixelColor(0, 0), QColor(Qt::red));
    EXPECT_EQ(controller.currentOverlay(), nullptr);
    EXPECT_FALSE(controller.isBusy());
}

TEST_F(CaptureControllerTest, CancellingShowsNothingAndLetsTheNextRequestThrough) {
    controller.startRegionCapture();
    settle();
    // Escape also closes the overlay, which is why the next start can open a new one.
    controller.currentOverlay()->keyView()->keyDown(OverlayView::escapeKeyCode);
    EXPECT_TRUE(menus.empty());
    EXPECT_TRUE(alerts.empty());
    EXPECT_FALSE(controller.isBusy());
    controller.startRegionCapture();
    settle();
    EXPECT_NE(controller.currentOverlay(), nullptr);
    // Closes the second overlay so that TearDown starts from a free controller.
    controller.currentOverlay()->keyView()->keyDown(OverlayView::escapeKeyCode);
}

TEST_F(CaptureControllerTest, AFailedCaptureShowsThePermissionAlertAndFreesTheController) {
    // shareableContent now returns nothing, so region and full-screen starts both fail and each
    // shows the alert once.
    backend->refuses = true;
    controller.startRegionCapture();
    settle();
    controller.startFullScreenCapture();
    settle();
    EXPECT_EQ(alerts, (std::vector<QString>{"Screen Capture Not Available", "Screen Capture Not Available"}));
    EXPECT_FALSE(controller.isBusy());
    EXPECT_TRUE(menus.empty());
}

TEST_F(CaptureControllerTest, FullScreenCaptureTakesTheDisplayUnderThePointer) {
    // x 500 lies on display 2, which spans 400 to 800.
    QCursor::setPos(GlobalCoordinates::toQt(Point{500, 300}).toPoint());
    controller.startFullScreenCapture();
    // Dropped, because the first request is still running; only one menu appears.
    controller.startFullScreenCapture();
    settle();
    ASSERT_EQ(menus.size(), 1u);
    // Unlike the region path, full-screen capture keeps the controller busy while its menu is open
    // and frees it once the menu returns.
    EXPECT_TRUE(menus[0].busyWhileOpen);
    EXPECT_FALSE(controller.isBusy());
    // At the pointer, not in a corner of the display it may be far from.
    EXPECT_EQ(menus[0].location, QCursor::pos());
    EXPECT_EQ(menus[0].location, GlobalCoordinates::toQt(Point{500, 300}).toPoint());
    ASSERT_TRUE(controller.pendingResult());
    // 400 × 800 points at scale 2 gives 800 × 1600 pixels.
    EXPECT_EQ(controller.pendingResult()->image.size(), QSize(800, 1600));
    EXPECT_EQ(controller.pendingResult()->image.pixelColor(0, 0), QColor(Qt::blue));
    EXPECT_EQ(controller.pendingResult()->scale, 2);
    EXPECT_EQ(controller.pendingResult()->globalRect, (Rect{400, 0, 400, 800}));
}

// Worked cases, with window A at x 420 to 620 and y 100 to 400, and window B at x 300 to 500 and y
// 50 to 450. Pointer (500, 300) hits A, which lies wholly on display 2. Pointer (310, 60) misses A
// and hits B, which is cut to display 1's x 300 to 400. Pointer (410, 60) is cut to display 2's x
// 400 to 500. Pointer (100, 700) hits no window, so all of display 1 is taken.
TEST_F(CaptureControllerTest, TheWindowUnderThePointerIsCutToItsDisplayOrTheDisplayIsTaken) {
    backend->windowsSeen = true;
    // Topmost first: a window on the scale-2 display, then one across both displays.
    backend->windows = {{420, 100, 200, 300}, {300, 50, 200, 400}};
    struct Case {
        Point pointer;
        Rect expected;
        QColor colour;
    };
    const Case cases[] = {
        {{500, 300}, {420, 100, 200, 300}, Qt::blue},
        {{310, 60}, {300, 50, 100, 400}, Qt::red},
        {{410, 60}, {400, 50, 100, 400}, Qt::blue},
        {{100, 700}, {0, 0, 400, 800}, Qt::red},
    };
    for (const Case& c : cases) {
        menus.clear();
        QCursor::setPos(GlobalCoordinates::toQt(c.pointer).toPoint());
        controller.startWindowCapture();
        settle();
        ASSERT_EQ(menus.size(), 1u) << c.pointer.x;
        ASSERT_TRUE(controller.pendingResult());
        const CaptureResult& result = *controller.pendingResult();
        EXPECT_EQ(result.globalRect, c.expected) << c.pointer.x;
        // The colour tells which display supplied the pixels, and so which scale applies.
        const double scale = c.colour == QColor(Qt::blue) ? 2 : 1;
        EXPECT_EQ(result.scale, scale);
        // Pixel size is points times scale; for example 200 × 300 at scale 2 gives 400 × 600.
        EXPECT_EQ(result.image.size(), QSize(c.expected.width * scale, c.expected.height * scale)) << c.pointer.x;
        EXPECT_EQ(result.image.pixelColor(0, 0), c.colour);
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(CaptureControllerTest, WhereWindowsAreHiddenTheDesktopsOwnPickIsAskedAndOnlyItsFailureTold) {
    QCursor::setPos(GlobalCoordinates::toQt(Point{500, 300}).toPoint());
    // windowsSeen stays false, so both window starts fall back to the desktop's pick, and no
    // screenshot is requested.
    backend->pickOffered = true;
    QImage window(300, 200, QImage::Format_RGB32);
    window.fill(Qt::green);
    backend->picked.emplace(window, 2);
    for (void (CaptureController::*start)() : {&CaptureController::startWindowCapture, &CaptureController::startWindowPick}) {
        menus.clear();
        (controller.*start)();
        settle();
        ASSERT_EQ(menus.size(), 1u);
        EXPECT_EQ(menus[0].location, QCursor::pos());
        ASSERT_TRUE(controller.pendingResult());
        // The picked image is handed on as it is, with the scale the pick reported.
        EXPECT_EQ(controller.pendingResult()->image, window);
        EXPECT_EQ(controller.pendingResult()->scale, 2);
        // Drops the pending result before the next start.
        controller.destCancel();
    }
    EXPECT_EQ(backend->picks, 2);
    EXPECT_EQ(backend->requests.size(), 0u);

    // The user closed the desktop's dialog: nothing to tell. No portal at all: the alert.
    menus.clear();
    // An empty pick now comes back; with portalRefused nothing is shown, and with portalMissing
    // the alert appears.
    backend->picked.reset();
    for (const CaptureRefusal refusal : {CaptureRefusal::portalRefused, CaptureRefusal::portalMissing}) {
        backend->refusal = refusal;
        controller.startWindowCapture();
        settle();
        EXPECT_FALSE(controller.isBusy());
    }
    EXPECT_TRUE(menus.empty());
    EXPECT_EQ(alerts, std::vector<QString>{"Screen Capture Not Available"});

    // With no pick offered, startWindowPick shows a toast and never calls pickWindow, so the count
    // stays at the 4 reached above.
    backend->pickOffered = false;
    controller.startWindowPick();
    settle();
    EXPECT_EQ(toastText(), "Window capture is not available in this session");
    EXPECT_EQ(backend->picks, 4);
    EXPECT_FALSE(controller.isBusy());
}

// The desktop's dialog stays open while the program goes on; the capture ends when it answers.
TEST_F(CaptureControllerTest, ThePickInTheDesktopsDialogKeepsTheControllerBusyUntilItAnswers) {
    QCursor::setPos(GlobalCoordinates::toQt(Point{500, 300}).toPoint());
    backend->pickOffered = true;
    // The fake keeps the callback instead of answering, and the test calls it later.
    backend->holdsPick = true;
    QImage window(300, 200, QImage::Format_RGB32);
    window.fill(Qt::green);
    for (const bool cancelled : {false, true}) {
        menus.clear();
        controller.startWindowPick();
        settle();
        ASSERT_TRUE(backend->heldPick);
        EXPECT_TRUE(controller.isBusy());
        // A second request meanwhile is dropped, not a second dialog.
        controller.startWindowCapture();
        settle();
        // picks is cumulative across the loop, so 1 and then 2 means the second start in each
        // round added no pick.
        EXPECT_EQ(backend->picks, cancelled ? 2 : 1);
        bool timerRan = false;
        // A zero-delay timer that fires shows the event loop still runs while the pick is held,
        // and no menu appeared meanwhile.
        QTimer::singleShot(0, [&] { timerRan = true; });
        EXPECT_TRUE(QTest::qWaitFor([&] { return timerRan; }));
        EXPECT_TRUE(menus.empty());

        // exchange empties heldPick, so the next round's ASSERT sees a callback from a new pick;
        // an empty PickedWindow stands for the dialog being closed.
        std::exchange(backend->heldPick, nullptr)(cancelled ? CaptureBackend::PickedWindow()
                                                           : CaptureBackend::PickedWindow({window, 2}));
        EXPECT_FALSE(controller.isBusy());
        if (cancelled) {
            EXPECT_TRUE(menus.empty());
        } else {
            ASSERT_EQ(menus.size(), 1u);
            EXPECT_EQ(menus[0].location, QCursor::pos());
            EXPECT_EQ(controller.pendingResult()->image, window);
            controller.destCancel();
        }
    }
    EXPECT_TRUE(alerts.empty());
}

TEST_F(CaptureControllerTest, ALaterMenuActsOnItsOwnCapture) {
    QImage first(10, 10, QImage::Format_RGB32);
    first.fill(Qt::green);
    QImage second(20, 10, QImage::Format_RGB32);
    second.fill(Qt::yellow);
    // choice is still empty here, so this menu is dismissed and `first` becomes the pending
    // capture.
    controller.presentDestinationMenu({first, 1, {0, 0, 10, 10}});
    choice = DestinationMenu::Item::copy;
    controller.presentDestinationMenu({second, 1, {0, 0, 20, 10}});
    // Choosing Copy on the second menu copied `second`, not the earlier pending capture, and
    // cleared the pending result.
    EXPECT_FALSE(controller.pendingResult());
    const QImage copied = QImage::fromData(QGuiApplication::clipboard()->mimeData()->data("image/png"), "PNG");
    EXPECT_EQ(copied.size(), QSize(20, 10));
    EXPECT_EQ(toastText(), "Copied to clipboard");
    // A narrow capture's menu opens at the pointer.
    EXPECT_EQ(menus[1].location, QCursor::pos());
}

TEST_F(CaptureControllerTest, SaveAsEncodesByTheNamesExtension) {
    QTemporaryDir folder;
    const QImage image = QImage(30, 20, QImage::Format_RGB32);
    struct Case {
        const char* typed;
        const char* name;
        QByteArray magic;
    };
    // Each case gives the typed path, the file expected on disk, and that format's leading bytes.
    // An unknown extension keeps its name but is written as PNG, and a name with no extension gets
    // ".png" added.
    for (const Case& c : {Case{"shot.jpg", "shot.jpg", "\xff\xd8\xff"}, Case{"shot.tiff", "shot.tiff", "II*"},
                          Case{"shot.png", "shot.png", "\x89PNG"}, Case{"shot.unknown", "shot.unknown", "\x89PNG"},
                          Case{"typed", "typed.png", "\x89PNG"}}) {
        savePath = folder.filePath(c.typed);
        choice = DestinationMenu::Item::saveAs;
        controller.presentDestinationMenu({image, 2, {0, 0, 15, 10}});
        QFile written(folder.filePath(c.name));
        ASSERT_TRUE(written.open(QIODevice::ReadOnly)) << c.name;
        EXPECT_TRUE(written.readAll().startsWith(c.magic)) << c.name;
        EXPECT_EQ(toastText(), QStringLiteral("Saved ") + c.name);
    }
    // The typed name without an extension is never created as a file of its own.
    EXPECT_FALSE(QFile::exists(folder.filePath("typed")));
    EXPECT_TRUE(suggestedNames.front().startsWith("Screenshot "));
    EXPECT_TRUE(suggestedNames.front().endsWith(".png"));

    // A cancelled panel and an unwritable place: nothing, or the alert naming the file and why.
    savePath.reset();
    controller.presentDestinationMenu({image, 2, {0, 0, 15, 10}});
    EXPECT_TRUE(alerts.empty());
    savePath = folder.filePath("missing/shot.png");
    controller.presentDestinationMenu({image, 2, {0, 0, 15, 10}});
    EXPECT_EQ(alerts, std::vector<QString>{"The file \u201cshot.png\u201d couldn't be saved."});
    EXPECT_EQ(reasons, std::vector<QString>{"The folder doesn't exist."});
    // The failed save still clears the pending capture.
    EXPECT_FALSE(controller.pendingResult());
}

TEST_F(CaptureControllerTest, SaveToDesktopReportsTheFileOrWhyNot) {
    QTemporaryDir home;
    // HOME and XDG_CONFIG_HOME point into a temporary folder, so the Desktop folder is looked up
    // there and starts out missing.
    const QByteArray oldHome = qgetenv("HOME");
    const QByteArray oldConfig = qgetenv("XDG_CONFIG_HOME");
    qputenv("HOME", home.path().toUtf8());
    qputenv("XDG_CONFIG_HOME", home.filePath(".config").toUtf8());
    QImage image(8, 8, QImage::Format_RGB32);
    image.fill(Qt::white);
    choice = DestinationMenu::Item::desktop;

    // No Desktop folder: the alert names the file that was meant and says why.
    const QWidget* toastBefore = HUD::window();
    controller.presentDestinationMenu({image, 1, {0, 0, 8, 8}});
    ASSERT_EQ(alerts.size(), 1u);
    EXPECT_TRUE(alerts[0].startsWith("The file \u201cScreenshot ")) << alerts[0].toStdString();
    EXPECT_TRUE(alerts[0].endsWith(".png\u201d couldn't be saved.")) << alerts[0].toStdString();
    EXPECT_EQ(reasons, std::vector<QString>{"There is no Desktop folder at " + home.filePath("Desktop") + "."});
    EXPECT_EQ(HUD::window(), toastBefore);

    // Once the folder exists, the same request writes exactly one file and the toast names it.
    QDir(home.path()).mkdir("Desktop");
    controller.presentDestinationMenu({image, 1, {0, 0, 8, 8}});
    const QStringList files = QDir(home.filePath("Desktop")).entryList(QDir::Files);
    ASSERT_EQ(files.size(), 1);
    EXPECT_EQ(toastText(), QStringLiteral("Saved ") + files.front());
    qputenv("HOME", oldHome);
    qputenv("XDG_CONFIG_HOME", oldConfig);
}

TEST_F(CaptureControllerTest, OpenInEditorHandsOverPixelsAndScale) {
    QImage image(40, 30, QImage::Format_RGB32);
    image.fill(Qt::cyan);
    choice = DestinationMenu::Item::editor;
    std::vector<std::pair<QImage, double>> opened;
    // The opener gets the image's pixels and the scale; the 40 × 30 image at scale 2 matches the
    // 20 × 15-point rect.
    controller.setEditorOpener([&opened](const QImage& pixels, double scale) { opened.emplace_back(pixels, scale); });
    controller.presentDestinationMenu({image, 2, {0, 0, 20, 15}});
    controller.setEditorOpener(nullptr);
    ASSERT_EQ(opened.size(), 1u);
    EXPECT_EQ(opened.front().first, image);
    EXPECT_EQ(opened.front().second, 2);
    EXPECT_FALSE(controller.pendingResult());
}

}  // namespace
}  // namespace quorvel
