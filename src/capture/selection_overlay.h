#pragma once

#include "capture/capture_result.h"
#include "capture/screen_capturer.h"

#include <QObject>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

class OverlayView;

// A frameless window above everything, covering one display and holding its OverlayView.
class OverlayWindow : public QWidget {
public:
    explicit OverlayWindow(const DisplayShot& shot);
    OverlayView* view() const { return overlayView; }
    // Covers the shot's display. A Wayland client cannot place its windows, so there the window goes
    // full screen on that display's output instead.
    void showOnDisplay();

protected:
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    OverlayView* overlayView;
};

// The selection pixels and their global rectangle; none for a selection under 3 points or one whose
// crop holds no pixel of the shot.
std::optional<CaptureResult> cropSelection(const DisplayShot& shot, const Rect& selection);

// Covers every display with an overlay for one region capture; the first finished gesture on any of
// them ends the selection everywhere.
class SelectionOverlayController : public QObject {
public:
    using Completion = std::function<void(std::optional<CaptureResult>)>;

    SelectionOverlayController() = default;
    ~SelectionOverlayController() override;

    // Shows the overlays and returns; `completion` is called once, later, with the capture or with
    // none on cancel. The controller must outlive a completion that receives a capture. A click on one
    // of `windows` (global coordinates, topmost first) takes that window as the selection.
    void begin(std::vector<DisplayShot> shots, Completion completion, const std::vector<Rect>& windows = {});
    // Called before begin: the first pointer event on any overlay takes that whole display. For systems
    // that tell a program where the pointer is only once it is over a window of its own.
    void takeDisplayUnderPointer() { takesDisplayUnderPointer = true; }
    // Where that event found the pointer (global coordinates). The toolkit's own idea of the pointer's
    // place is older there: it learns of it from moves, not from the pointer entering a window.
    std::optional<Point> foundPointer() const { return pointerFoundAt; }

    const std::vector<OverlayWindow*>& windows() const { return overlayWindows; }
    bool isFinished() const { return finished; }
    // The overlay that receives keys: the first at the start, then the one last pressed on.
    OverlayView* keyView() const { return keyOverlay; }

protected:
    // X11 grants one pointer and one keyboard grab per client, so every display's events may arrive
    // at one window; they are sent on to the overlay they belong to.
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void finish(const DisplayShot& shot, std::optional<Rect> rect);
    // Hides the windows and keeps them for the next capture.
    void putWindowsAway();
    // The pointer's first event at `globalPosition` (Qt's coordinates), which reached `receiver`, takes
    // the whole display it is on.
    void takeDisplayAt(QPointF globalPosition, OverlayView& receiver);
    OverlayView* viewAt(QPointF globalPosition) const;
    void grabInput(OverlayWindow* window);

    std::vector<OverlayWindow*> overlayWindows;
    Completion completion;
    bool finished = false;
    bool takesDisplayUnderPointer = false;
    std::optional<Point> pointerFoundAt;
    OverlayView* keyOverlay = nullptr;
    // The overlay the left button went down on; the drag and the release stay with it.
    OverlayView* pressedOverlay = nullptr;
};

}  // namespace quorvel
