/*
 * Runs each kind of capture, then the menu of destinations for its result. The start functions
 * share one busy flag and defer the run by one event-loop turn. Region and window-pick runs freeze
 * every display under selection overlays; full-screen and window captures take one display
 * directly; where windows cannot be seen, the desktop's own picker is used. Each result is held as
 * pending while the destination menu is up, and the chosen destination takes it. A single-shot
 * timer, restarted by each start, frees pooled overlay windows and the capturer's spare memory a
 * minute after the latest start.
 */
#include "capture/controller/capture_controller.h"

#include "capture/controller/destination_menu.h"
#include "capture/overlay_window_pool.h"
#include "capture/screen_capturer.h"
#include "capture/selection_geometry.h"
#include "capture/selection_overlay.h"
#include "image_output/image_output.h"
#include "platform/global_coordinates.h"
#include "ui/hud.h"
#include "ui/save_failure_alert.h"
#include "ui/save_panel.h"

#include <QApplication>
#include <QFileInfo>
#include <QMenu>
#include <QScreen>
#include <QWindow>
#include <QTimer>

#include <chrono>
#include <utility>

namespace quorvel {
namespace {

// When exec returns no action, a DestinationMenu is asked for chosenByKey instead; other menus
// return null as is.
QAction* popUp(QMenu& menu, QPoint location) {
    QAction* chosen = menu.exec(location);
    if (chosen == nullptr) {
        if (auto* destinations = dynamic_cast<DestinationMenu*>(&menu)) {
            return destinations->chosenByKey();
        }
    }
    return chosen;
}

constexpr std::chrono::seconds spareMemoryKeptFor(60);

}  // namespace

CaptureController::CaptureController() {
    spareMemoryRelease.setSingleShot(true);
    spareMemoryRelease.setInterval(spareMemoryKeptFor);
    connect(&spareMemoryRelease, &QTimer::timeout, this, &CaptureController::releaseSpareMemory);
}

void CaptureController::releaseSpareMemory() {
    OverlayWindowPool::clear();
    ScreenCapturer::releaseSpareMemory();
}

CaptureController& CaptureController::shared() {
    // Allocated on first use and never deleted, so the object is not destroyed at exit.
    static CaptureController* instance = new CaptureController;
    return *instance;
}

void CaptureController::setMenuPresenter(MenuPresenter presenter) { menuPresenter = std::move(presenter); }

void CaptureController::setEditorOpener(EditorOpener opener) { editorOpener = std::move(opener); }

void CaptureController::startCapture(void (CaptureController::*run)()) {
    // A start while a capture runs is dropped, not queued. Every run path clears busy, the
    // asynchronous ones inside their result callbacks.
    if (busy) {
        return;
    }
    busy = true;
    // Restarting the timer on each start keeps the release 60 seconds after the latest capture.
    spareMemoryRelease.start();
    // The caller gets control back before the displays are frozen.
    QTimer::singleShot(0, this, run);
}

void CaptureController::startRegionCapture() { startCapture(&CaptureController::runRegionCapture); }
void CaptureController::startWindowPick() { startCapture(&CaptureController::runWindowPick); }
void CaptureController::startFullScreenCapture() { startCapture(&CaptureController::runFullScreenCapture); }
void CaptureController::startWindowCapture() { startCapture(&CaptureController::runWindowCapture); }

void CaptureController::runRegionCapture() { runOverlay({}); }

void CaptureController::runWindowPick() {
    if (!ScreenCapturer::seesWindows()) {
        runDesktopWindowPick();
        return;
    }
    // Taken before the displays freeze, so that the windows lie where the picture shows them.
    runOverlay(ScreenCapturer::windowFrames());
}

void CaptureController::runOverlay(const std::vector<Rect>& windows, bool wholeDisplay) {
    auto outcome = ScreenCapturer::captureAllDisplays();
    if (std::holds_alternative<ScreenCaptureError>(outcome)) {
        busy = false;
        ScreenCapturer::presentPermissionAlert();
        return;
    }
    // An earlier overlay is released with deleteLater rather than deleted, since it may still be
    // inside its own event handling.
    if (overlay != nullptr) {
        overlay->deleteLater();
    }
    overlay = new SelectionOverlayController;
    if (wholeDisplay) {
        overlay->takeDisplayUnderPointer();
    }
    // When the overlay finishes, the callback copies its visible windows into menuHosts before
    // letting it go, so hangOnOverlayAt can parent the menu on the right display. menuHosts is
    // cleared once the menu returns. busy is cleared before the menu opens, so a new start is
    // accepted while the menu is up.
    overlay->begin(std::get<std::vector<DisplayShot>>(std::move(outcome)),
                   [this, wholeDisplay](std::optional<CaptureResult> result) {
                       Point pointer = GlobalCoordinates::pointerLocation();
                       // Called from inside the overlay's own event handling: it is let go later.
                       if (overlay != nullptr) {
                           // The pointer the overlay found replaces the coordinate query when it
                           // has one.
                           pointer = overlay->foundPointer().value_or(pointer);
                           for (OverlayWindow* window : overlay->windows()) {
                               if (window->isVisible()) {
                                   menuHosts.emplace_back(window);
                               }
                           }
                           overlay->deleteLater();
                       }
                       overlay = nullptr;
                       busy = false;
                       // Whole-display results open the menu at the pointer; selections open it
                       // where menuLocation places it beside them.
                       if (result && wholeDisplay) {
                           presentDestinationMenu(*result, pointer);
                       } else if (result) {
                           presentDestinationMenu(*result);
                       }
                       menuHosts.clear();
                   },
                   windows);
}

void CaptureController::runFullScreenCapture() {
    // Where the pointer is unknown until it is over a window of ours, overlays on every display find
    // it; they also give the menu a window to open from.
    if (!GlobalCoordinates::pointerKnownEverywhere()) {
        runOverlay({}, true);
        return;
    }
    const Point pointer = GlobalCoordinates::pointerLocation();
    auto outcome = ScreenCapturer::captureDisplay(pointer);
    if (std::holds_alternative<ScreenCaptureError>(outcome)) {
        ScreenCapturer::presentPermissionAlert();
        busy = false;
        return;
    }
    presentDisplay(std::get<DisplayShot>(std::move(outcome)));
    // Here busy stays set until the menu opened by presentDisplay has returned, unlike the overlay
    // path.
    busy = false;
}

void CaptureController::runWindowCapture() {
    if (!ScreenCapturer::seesWindows()) {
        runDesktopWindowPick();
        return;
    }
    const Point pointer = GlobalCoordinates::pointerLocation();
    // The frames are listed before the display is taken, so they match the picture.
    const std::vector<Rect> windows = ScreenCapturer::windowFrames();
    auto outcome = ScreenCapturer::captureDisplay(pointer);
    if (std::holds_alternative<ScreenCaptureError>(outcome)) {
        ScreenCapturer::presentPermissionAlert();
        busy = false;
        return;
    }
    auto& shot = std::get<DisplayShot>(outcome);
    // The pointer is moved into display-local coordinates by subtracting the frame's minimum
    // corner. For a display with minX 1920, a pointer at x 2000 becomes 80.
    const std::optional<Rect> window = SelectionGeometry::windowAt(
        SelectionGeometry::windowsOnDisplay(windows, shot.frame),
        {pointer.x - shot.frame.minX(), pointer.y - shot.frame.minY()});
    // With no window under the pointer, or when cropSelection gives nothing, the whole display is
    // offered instead.
    if (std::optional<CaptureResult> result = window ? cropSelection(shot, *window) : std::nullopt) {
        presentDestinationMenu(*result);
    } else {
        presentDisplay(std::move(shot));
    }
    busy = false;
}

void CaptureController::runDesktopWindowPick() {
    // busy is cleared here, since no picker will call back.
    if (!ScreenCapturer::offersWindowPick()) {
        busy = false;
        HUD::show(QStringLiteral("Window capture is not available in this session"));
        return;
    }
    const Point pointer = GlobalCoordinates::pointerLocation();
    // The controller stays busy while the desktop's dialog is open.
    ScreenCapturer::pickWindowInDesktopDialog(pointer, [this, pointer](std::optional<CaptureResult> result) {
        busy = false;
        if (result) {
            presentDestinationMenu(*result, pointer);
        }
    });
}

void CaptureController::presentDisplay(DisplayShot shot) {
    // The whole display was taken: the menu opens where the user is looking, at the pointer.
    presentDestinationMenu({std::move(shot.image), shot.scale, shot.frame}, GlobalCoordinates::pointerLocation());
}

void CaptureController::presentDestinationMenu(const CaptureResult& result) {
    presentDestinationMenu(result, SelectionGeometry::menuLocation(result.globalRect, GlobalCoordinates::pointerLocation()));
}

// A Wayland pop-up opens from the window that has the keyboard unless it is told its parent. With an
// overlay on every display that may be another display's overlay, where the compositor places the
// menu out of sight.
void CaptureController::hangOnOverlayAt(QMenu& menu, QPoint at) const {
    // The first live host whose screen contains the point becomes the menu's transient parent.
    // winId is called first so the menu has a native window to set it on. With no matching host,
    // the menu keeps its default parent.
    for (const QPointer<QWidget>& host : menuHosts) {
        if (host && host->windowHandle() != nullptr && host->windowHandle()->screen()->geometry().contains(at)) {
            menu.winId();
            menu.windowHandle()->setTransientParent(host->windowHandle());
            return;
        }
    }
}

void CaptureController::presentDestinationMenu(const CaptureResult& result, Point location) {
    // pending is set before the menu because the destinations take the result from there. A menu
    // dismissed with nothing chosen leaves it set until the next presentation overwrites it.
    pending = result;
    DestinationMenu menu;
    const QPoint at = GlobalCoordinates::toQt(location).toPoint();
    hangOnOverlayAt(menu, at);
    // A presenter installed with setMenuPresenter replaces the real pop-up and supplies the chosen
    // action.
    QAction* chosen = menuPresenter ? menuPresenter(menu, at) : popUp(menu, at);
    if (chosen == nullptr) {
        return;
    }
    switch (DestinationMenu::itemOf(chosen)) {
    case DestinationMenu::Item::copy:
        destCopy();
        break;
    case DestinationMenu::Item::desktop:
        destDesktop();
        break;
    case DestinationMenu::Item::saveAs:
        destSaveAs();
        break;
    case DestinationMenu::Item::editor:
        destEditor();
        break;
    case DestinationMenu::Item::copyText:
        destCopyText();
        break;
    case DestinationMenu::Item::cancel:
        destCancel();
        break;
    }
}

// exchange hands the result over and empties pending, so each result reaches at most one
// destination.
std::optional<CaptureResult> CaptureController::takePending() { return std::exchange(pending, std::nullopt); }

void CaptureController::destCopy() {
    if (const auto result = takePending()) {
        ImageOutput::copyToClipboard(result->image, result->scale);
        HUD::show(QStringLiteral("Copied to clipboard"));
    }
}

void CaptureController::destDesktop() {
    if (const auto result = takePending()) {
        const ImageOutput::SaveResult saved = ImageOutput::saveToDesktop(result->image, result->scale);
        if (saved.failure) {
            SaveFailureAlert::show(saved.path, *saved.failure);
            return;
        }
        HUD::show(QStringLiteral("Saved ") + QFileInfo(saved.path).fileName());
    }
}

void CaptureController::destSaveAs() {
    // The result is taken before the save panel runs, so cancelling the panel drops it.
    const auto result = takePending();
    if (!result) {
        return;
    }
    const QString suggestedFileName = ImageOutput::defaultFileName() + QStringLiteral(".png");
    const std::optional<QString> path = SavePanel::run(nullptr, suggestedFileName);
    if (!path) {
        return;
    }
    // The name's extension picks the encoder; an unknown one gets PNG.
    const ImageOutput::SaveResult saved = ImageOutput::saveToFile(result->image, result->scale, *path);
    if (saved.failure) {
        SaveFailureAlert::show(*path, *saved.failure);
        return;
    }
    HUD::show(QStringLiteral("Saved ") + QFileInfo(*path).fileName());
}

void CaptureController::destEditor() {
    // Without an opener, the result is simply dropped.
    if (const auto result = takePending(); result && editorOpener) {
        editorOpener(result->image, result->scale);
    }
}

void CaptureController::destCopyText() {
    if (const auto result = takePending()) {
        textCopy.start(result->image);
    }
}

// Cancel only empties pending.
void CaptureController::destCancel() { takePending(); }

}  // namespace quorvel
