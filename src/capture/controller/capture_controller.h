#pragma once

#include "capture/capture_result.h"
#include "capture/controller/text_copy.h"
#include "capture/screen_capturer.h"
#include "capture/selection_overlay.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>
#include <vector>

class QAction;
class QMenu;

namespace quorvel {

// Runs a capture from the user's request to its destination, one capture at a time: freezes the
// displays, lets the user select a region (or takes the display under the pointer), then offers the
// destinations in a small menu at the capture.
class CaptureController : public QObject {
    Q_OBJECT

public:
    static CaptureController& shared();

    // Each returns at once; a request while a capture runs is dropped without a word.
    void startRegionCapture();
    void startFullScreenCapture();
    // The top-level window under the pointer, frame included, cut to the display it is on; the whole
    // display when the pointer is over the desktop itself. Where the desktop hides windows from us,
    // both this and the next let the user pick one in the desktop's own dialog.
    void startWindowCapture();
    // The region overlay in which the window under the pointer is lit and a click takes it; a drag still
    // selects an area. For requests made away from the window, such as from the tray.
    void startWindowPick();

    // Keeps `result` as the one the menu is about and pops the menu up at it.
    void presentDestinationMenu(const CaptureResult& result);
    // The same, at `location` (global coordinates).
    void presentDestinationMenu(const CaptureResult& result, Point location);

    void destCopy();
    void destDesktop();
    void destSaveAs();
    void destEditor();
    void destCopyText();
    void destCancel();

    bool isBusy() const { return busy; }
    const std::optional<CaptureResult>& pendingResult() const { return pending; }
    SelectionOverlayController* currentOverlay() const { return overlay; }

    // Lets go of the overlay windows and picture memory kept for the next capture; done by itself
    // once the program has captured nothing for a while.
    static void releaseSpareMemory();

    // The menu, replaceable so that tests can answer it: the presenter shows the menu at a point in
    // Qt's global coordinates and returns the action chosen, or null when dismissed. (The save dialog
    // is SavePanel's.)
    using MenuPresenter = std::function<QAction*(QMenu& menu, QPoint location)>;
    void setMenuPresenter(MenuPresenter presenter);

    // "Open in Editor" hands the capture's pixels and scale (pixels per point) to the editor the
    // application names here; until then the item does nothing.
    using EditorOpener = std::function<void(const QImage& image, double scale)>;
    void setEditorOpener(EditorOpener opener);

private:
    CaptureController();

    // Starts `run` later, unless a capture is running.
    void startCapture(void (CaptureController::*run)());
    void runRegionCapture();
    void runWindowPick();
    // The overlay on every display; `windows` (global coordinates, topmost first) can be picked by a click.
    // With `wholeDisplay` the overlay takes the display the pointer shows up on, and the menu opens at
    // the pointer.
    void runOverlay(const std::vector<Rect>& windows, bool wholeDisplay = false);
    void runFullScreenCapture();
    void runWindowCapture();
    // The desktop's own dialog, or a toast saying that no window can be captured in this session.
    void runDesktopWindowPick();
    // Offers the whole display at the pointer.
    void presentDisplay(DisplayShot shot);
    // Opens `menu` from the overlay window on the display at `at`, when one is still shown.
    void hangOnOverlayAt(QMenu& menu, QPoint at) const;
    // Takes the pending result away; none when there is nothing to act on.
    std::optional<CaptureResult> takePending();

    // Captures keep their windows and the memory of their pictures for the next one; this lets them go
    // once the program has captured nothing for a while.
    QTimer spareMemoryRelease;
    QPointer<SelectionOverlayController> overlay;
    bool busy = false;
    std::optional<CaptureResult> pending;
    MenuPresenter menuPresenter;
    EditorOpener editorOpener;
    // The overlay windows left shown under the destination menu, on Wayland.
    std::vector<QPointer<QWidget>> menuHosts;
    TextCopy textCopy;
};

}  // namespace quorvel
