#pragma once

#include "capture/capture_result.h"
#include "geometry/geometry.h"

#include <QImage>
#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <variant>
#include <vector>

class QScreen;

namespace quorvel {

class CaptureBackend;

// One captured display.
struct DisplayShot {
    uint32_t displayID = 0;
    QImage image;
    // Global coordinates, points.
    Rect frame;
    double scale = 1;
    QScreen* screen = nullptr;
};

enum class ScreenCaptureError { noPermission = 0, noDisplays = 1 };

QString errorDescription(ScreenCaptureError error);

template <typename T>
using CaptureOutcome = std::variant<T, ScreenCaptureError>;

// Freezes the screen, and tells the user when it cannot.
namespace ScreenCapturer {

// The backend that suits the desktop (platform_loader.h) unless a test put in another.
CaptureBackend& backend();
void setBackend(std::shared_ptr<CaptureBackend> backend);

// Asks for the shareable content once, so that the first real capture does not pay for the setup.
void warmUp();

// Lets go of the memory kept for the next capture's pictures.
void releaseSpareMemory();

// Every display, one after another, in the content's order; never an empty list. The grab blocks the
// calling (main) thread for the few milliseconds it takes.
CaptureOutcome<std::vector<DisplayShot>> captureAllDisplays();

// All displays are captured; the one whose frame holds `point` (global coordinates) is returned, or
// the first when none does.
CaptureOutcome<DisplayShot> captureDisplay(Point point);

// Whether the desktop lets us see where other programs' windows are (X11 does, Wayland does not).
bool seesWindows();
// Those windows in global coordinates, frames included, topmost first; ours are left out.
std::vector<Rect> windowFrames();
// Whether the desktop lets the user pick a window in a dialog of its own, where windows are hidden.
bool offersWindowPick();
// Opens that dialog and returns while it is open; `done` gets the window picked there, offered at
// `pointer`, or none when the user cancelled. A desktop without that dialog, or that refused, gets the
// permission alert.
void pickWindowInDesktopDialog(Point pointer, std::function<void(std::optional<CaptureResult>)> done);

// What the user sees when capturing failed.
void presentPermissionAlert();

}  // namespace ScreenCapturer
}  // namespace quorvel
