#pragma once

#include "geometry/geometry.h"

#include <QImage>

#include <cstdint>
#include <functional>
#include <optional>
#include <utility>
#include <vector>

class QScreen;

namespace quorvel {

// One display as the capture service offers it: its number and its size in points.
struct ShareableDisplay {
    uint32_t displayID = 0;
    double width = 0;
    double height = 0;
};

// What may be captured: the displays.
struct ShareableContent {
    std::vector<ShareableDisplay> displays;
};

// One display's screenshot: its size in device pixels (a backend whose desktop hands over a picture of
// its own size goes by that instead), and whether our own windows are taken off the screen for the grab.
// The pointer is never in the picture.
struct ScreenshotRequest {
    int width = 0;
    int height = 0;
    bool hidesOwnWindows = true;
};

// A screen of the running application: its number, its frame in global coordinates (points, origin
// at the bottom-left of the primary display, y up) and its pixels per point.
struct ScreenDescription {
    uint32_t number = 0;
    Rect frame;
    double scale = 1;
    QScreen* screen = nullptr;
};

// Why the last capture was refused, so that the user can be told what to change: no display server
// that lets us read the screen, no screenshot portal on the session bus, or a portal that said no.
enum class CaptureRefusal { noScreenAccess, portalMissing, portalRefused };

// The windowing system's side of screen capture. A refused request (no access to the screen at all)
// is a failed shareableContent().
class CaptureBackend {
public:
    virtual ~CaptureBackend() = default;

    virtual std::optional<ShareableContent> shareableContent() = 0;
    // One still image of `display`.
    virtual std::optional<QImage> screenshot(const ShareableDisplay& display, const ScreenshotRequest& request) = 0;
    virtual std::vector<ScreenDescription> screens() = 0;
    // Lets go of what the backend keeps to make the next screenshot faster.
    virtual void releaseSpareMemory() {}
    // Prepares for the first capture so that it does not pay for the setup.
    virtual void warmUp() { (void)shareableContent(); }
    virtual CaptureRefusal lastRefusal() const { return CaptureRefusal::noScreenAccess; }
    // Whether the backend can tell where other programs' windows are; Wayland hides them from clients.
    virtual bool seesWindows() const { return false; }
    // The desktop's top-level windows in global coordinates, each with the frame the window manager
    // draws around it, topmost first; our own windows are left out.
    virtual std::vector<Rect> windowFrames() { return {}; }
    // Whether the desktop has a dialog of its own in which the user picks a window to capture, for
    // sessions that hide windows from clients.
    virtual bool offersWindowPick() const { return false; }
    // Opens that dialog and returns while it is open. `done` gets the picture of the window picked
    // there and its pixels per point, or none when the user cancelled or the desktop refused
    // (lastRefusal() tells which); a backend without a dialog calls it at once. One pick at a time.
    using PickedWindow = std::optional<std::pair<QImage, double>>;
    virtual void pickWindow(std::function<void(PickedWindow)> done) { done(std::nullopt); }
};

}  // namespace quorvel
