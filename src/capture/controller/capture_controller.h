#pragma once

#include "capture/capture_result.h"
#include "capture/selection_overlay.h"

#include <QObject>
#include <QPoint>
#include <QPointer>
#include <QTimer>

#include <functional>
#include <optional>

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

    // Both return at once; a request while a capture runs is dropped without a word.
    void startRegionCapture();
    void startFullScreenCapture();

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

private:
    CaptureController();

    void runRegionCapture();
    void runFullScreenCapture();
    // Takes the pending result away; none when there is nothing to act on.
    std::optional<CaptureResult> takePending();

    // Captures keep their windows and the memory of their pictures for the next one; this lets them go
    // once the program has captured nothing for a while.
    QTimer spareMemoryRelease;
    QPointer<SelectionOverlayController> overlay;
    bool busy = false;
    std::optional<CaptureResult> pending;
    MenuPresenter menuPresenter;
};

}  // namespace quorvel
