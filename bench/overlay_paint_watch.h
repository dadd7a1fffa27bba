#pragma once

#include "capture/controller/capture_controller.h"
#include "capture/overlay_view.h"
#include "capture/selection_overlay.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QWindow>

#include <algorithm>
#include <functional>

namespace quorvel {

// Notes when an overlay view has painted, for as long as it lives.
class PaintWatch : public QObject {
public:
    PaintWatch() { qApp->installEventFilter(this); }
    ~PaintWatch() override { qApp->removeEventFilter(this); }

    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && dynamic_cast<OverlayView*>(watched) != nullptr) {
            painted = true;
        }
        return false;
    }
};

inline void pumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

// Every overlay window of the capture under way is on screen.
inline bool overlaysExposed(const CaptureController& controller) {
    const SelectionOverlayController* overlay = controller.currentOverlay();
    return overlay != nullptr && std::ranges::all_of(overlay->windows(), [](const OverlayWindow* window) {
               return window->windowHandle() != nullptr && window->windowHandle()->isExposed();
           });
}

// Starts a region capture; the clock returned runs from the request on.
inline QElapsedTimer startTimedRegionCapture(CaptureController& controller, PaintWatch& watch) {
    watch.painted = false;
    QElapsedTimer clock;
    clock.start();
    controller.startRegionCapture();
    return clock;
}

// Escape on the overlay, then what the application's event loop does between captures: the finished
// capture's objects go.
inline void cancelAndSettle(CaptureController& controller) {
    if (SelectionOverlayController* overlay = controller.currentOverlay()) {
        overlay->keyView()->keyDown(OverlayView::escapeKeyCode);
    }
    pumpUntil([&] { return !controller.isBusy(); });
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QCoreApplication::processEvents();
}

}  // namespace quorvel
