#include "platform/x11/x11_capture_backend.h"

#include "platform/own_windows_hidden.h"
#include "platform/screen_numbers.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_logging.h"
#include "platform/x11/x11_screen_grab.h"
#include "platform/x11/x11_window_frames.h"
#include "platform/global_coordinates.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>

#include <algorithm>
#include <memory>

namespace quorvel {
namespace {

// The shared-memory segments stay attached between captures; they are let go before Qt closes the
// connection they belong to.
std::unique_ptr<X11ScreenGrab>& grabber() {
    static std::unique_ptr<X11ScreenGrab> instance;
    return instance;
}

void releaseGrabber() { grabber().reset(); }

X11ScreenGrab* grabberFor(xcb_connection_t* connection) {
    static xcb_connection_t* owner = nullptr;
    if (grabber() == nullptr || owner != connection) {
        if (grabber() == nullptr) {
            qAddPostRoutine(releaseGrabber);
        }
        grabber() = std::make_unique<X11ScreenGrab>(connection);
        owner = connection;
    }
    return grabber().get();
}

// A rectangle of root-window pixels in Qt's coordinates. Qt keeps each screen's top-left corner at its
// device-pixel position and divides the rest by the scale of the screen the rectangle's centre is on.
QRectF logicalRect(const QRect& pixels) {
    for (const QScreen* screen : QGuiApplication::screens()) {
        const QRect geometry = screen->geometry();
        const double scale = screen->devicePixelRatio();
        const QRect onRoot(geometry.topLeft(), geometry.size() * scale);
        if (onRoot.contains(pixels.center())) {
            const QPointF topLeft = QPointF(geometry.topLeft()) + QPointF(pixels.topLeft() - geometry.topLeft()) / scale;
            return {topLeft, QSizeF(pixels.size()) / scale};
        }
    }
    return QRectF(pixels);
}

class X11CaptureBackend final : public CaptureBackend {
public:
    std::optional<ShareableContent> shareableContent() override {
        if (x11Connection() == nullptr) {
            qCDebug(lcX11, "no X11 connection on Qt's platform %s", qUtf8Printable(QGuiApplication::platformName()));
            return std::nullopt;
        }
        ShareableContent content;
        for (const ScreenDescription& screen : ScreenNumbers::describeScreens()) {
            content.displays.push_back({screen.number, screen.frame.width, screen.frame.height});
        }
        return content;
    }

    std::optional<QImage> screenshot(const ShareableDisplay& display, const ScreenshotRequest& request) override {
        xcb_connection_t* connection = x11Connection();
        const auto screens = ScreenNumbers::describeScreens();
        const auto screen = std::ranges::find(screens, display.displayID, &ScreenDescription::number);
        if (connection == nullptr || screen == screens.end() || screen->screen == nullptr) {
            qCDebug(lcX11, "display %u: %s", display.displayID,
                    connection == nullptr ? "no X11 connection" : "no such screen");
            return std::nullopt;
        }
        // Qt keeps a screen's top-left corner at its device-pixel position on the root window and
        // divides only the size by the scale.
        const QRect area(screen->screen->geometry().topLeft(), QSize(request.width, request.height));
        std::optional<OwnWindowsHidden> hidden;
        if (request.hidesOwnWindows) {
            hidden.emplace();
        }
        // The core protocol's GetImage never includes the pointer, which is what a capture wants.
        return grabberFor(connection)->grab(area);
    }

    std::vector<ScreenDescription> screens() override { return ScreenNumbers::describeScreens(); }

    bool seesWindows() const override { return x11Connection() != nullptr; }

    std::vector<Rect> windowFrames() override {
        std::vector<Rect> frames;
        for (const QRect& frame : x11WindowFrames(x11Connection(), QCoreApplication::applicationPid())) {
            frames.push_back(GlobalCoordinates::fromQt(logicalRect(frame)));
        }
        return frames;
    }

    void releaseSpareMemory() override {
        if (grabber() != nullptr) {
            grabber()->releaseFreeSegments();
        }
    }
};

}  // namespace

std::unique_ptr<CaptureBackend> makeX11CaptureBackend() { return std::make_unique<X11CaptureBackend>(); }

}  // namespace quorvel
