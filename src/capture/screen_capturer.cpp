/*
 * Takes screenshots through one capture backend, loaded on first use, and turns what it refuses
 * into messages for the user. Every entry point reaches the backend through backend(), which
 * shares one static pointer with setBackend, so a backend put in before the first call is the one
 * used. captureAllDisplays asks the backend for its shareable content, matches each display to a
 * screen description by number and grabs it at that screen's scale. captureDisplay builds on it to
 * keep one shot. Failures travel as ScreenCaptureError inside the outcome variant, and
 * presentPermissionAlert words the backend's last refusal as advice.
 */
#include "capture/screen_capturer.h"

#include "capture/capture_logging.h"
#include "capture/selection_geometry.h"
#include "platform/capture_backend.h"
#include "platform/platform_loader.h"
#include "ui/modal_alert.h"

#include <algorithm>
#include <utility>

namespace quorvel {

QString errorDescription(ScreenCaptureError error) {
    switch (error) {
    case ScreenCaptureError::noPermission:
        return QStringLiteral("Quorvel has no access to the screen in this session.");
    case ScreenCaptureError::noDisplays:
        return QStringLiteral("No displays were available to capture.");
    }
    // An enum value outside the two named ones gets an empty string.
    return {};
}

namespace ScreenCapturer {
namespace {

// A function-local static, so backend() and setBackend read and replace the same pointer through
// this reference.
std::shared_ptr<CaptureBackend>& installed() {
    static std::shared_ptr<CaptureBackend> instance;
    return instance;
}

std::optional<QImage> capture(const ShareableDisplay& display, const ScreenDescription& screen) {
    ScreenshotRequest request;
    // Pixel size is points times scale, truncated: a 1366-point-wide display at scale 1.25 asks
    // for 1707 pixels, not 1707.5.
    request.width = static_cast<int>(screen.scale * display.width);
    request.height = static_cast<int>(screen.scale * display.height);
    // Our own windows (a toast, say) never appear in a capture.
    request.hidesOwnWindows = true;
    return backend().screenshot(display, request);
}

// What the user can change so that the next capture works; there is no permission to reset from here.
QString accessAdvice(CaptureRefusal refusal) {
    switch (refusal) {
    case CaptureRefusal::portalMissing:
        return QStringLiteral(
            "On this desktop it asks the screenshot portal for every capture, and no portal answered. Install "
            "the package xdg-desktop-portal and the portal of your desktop (xdg-desktop-portal-gnome, "
            "xdg-desktop-portal-kde or xdg-desktop-portal-wlr), log out and back in, then try again.");
    case CaptureRefusal::portalRefused:
        return QStringLiteral(
            "The desktop refused its request for a screenshot. When the desktop asks whether applications may "
            "take screenshots, choose Allow. If you chose Deny before, the desktop keeps that answer: allow "
            "screenshots again in Settings \u203a Apps, or remove the stored answer with the command "
            "\u201cflatpak permission-remove screenshot screenshot\u201d, then try again.");
    case CaptureRefusal::noScreenAccess:
        break;
    }
    // noScreenAccess, and any value outside the named ones, falls through to the X11 advice.
    return QStringLiteral(
        "It reads the screen through X11, which this session does not give it (a Wayland session, for example). "
        "Log out, choose an X11 session such as \u201cGNOME on Xorg\u201d on the login screen, then try again.");
}

}  // namespace

CaptureBackend& backend() {
    // Loading happens only while nothing is installed, so a backend set earlier by setBackend is
    // never replaced here.
    if (installed() == nullptr) {
        installed() = PlatformLoader::loadCaptureBackend();
    }
    return *installed();
}

void setBackend(std::shared_ptr<CaptureBackend> replacement) { installed() = std::move(replacement); }

void warmUp() { backend().warmUp(); }

void releaseSpareMemory() { backend().releaseSpareMemory(); }

CaptureOutcome<std::vector<DisplayShot>> captureAllDisplays() {
    const std::optional<ShareableContent> content = backend().shareableContent();
    // No content at all counts as a refused permission, not as a lack of displays.
    if (!content) {
        qCDebug(lcCapture, "the capture backend refused access to the screen");
        return ScreenCaptureError::noPermission;
    }
    std::vector<DisplayShot> shots;
    for (const ShareableDisplay& display : content->displays) {
        const std::vector<ScreenDescription> screens = backend().screens();
        // Displays and screens are matched by number; a display with no matching screen is skipped
        // rather than failing the whole capture.
        const auto screen = std::ranges::find(screens, display.displayID, &ScreenDescription::number);
        if (screen == screens.end()) {
            qCDebug(lcCapture, "display %u has no screen of the application's; left out", display.displayID);
            continue;
        }
        if (std::optional<QImage> image = capture(display, *screen)) {
            shots.push_back({display.displayID, std::move(*image), screen->frame, screen->scale, screen->screen});
        } else {
            qCDebug(lcCapture, "display %u gave no picture; left out", display.displayID);
        }
    }
    // Reached only when every display was skipped or gave no picture, so a returned list is never
    // empty, which captureDisplay relies on when it indexes it.
    if (shots.empty()) {
        qCDebug(lcCapture, "none of %zu displays gave a picture", content->displays.size());
        return ScreenCaptureError::noDisplays;
    }
    return shots;
}

CaptureOutcome<DisplayShot> captureDisplay(Point point) {
    auto outcome = captureAllDisplays();
    if (const auto* error = std::get_if<ScreenCaptureError>(&outcome)) {
        return *error;
    }
    auto& shots = std::get<std::vector<DisplayShot>>(outcome);
    std::vector<Rect> frames;
    std::ranges::transform(shots, std::back_inserter(frames), &DisplayShot::frame);
    // displayIndexContaining returns 0 for a point outside every frame, so the first shot is
    // returned then.
    return std::move(shots[SelectionGeometry::displayIndexContaining(frames, point)]);
}

bool seesWindows() { return backend().seesWindows(); }

std::vector<Rect> windowFrames() { return backend().windowFrames(); }

bool offersWindowPick() { return backend().offersWindowPick(); }

void pickWindowInDesktopDialog(Point pointer, std::function<void(std::optional<CaptureResult>)> done) {
    backend().pickWindow([pointer, done = std::move(done)](CaptureBackend::PickedWindow picked) {
        if (!picked) {
            // Cancelling the desktop's dialog is the user's choice; only a failure is told.
            if (backend().lastRefusal() == CaptureRefusal::portalMissing) {
                presentPermissionAlert();
            }
            done(std::nullopt);
            return;
        }
        auto& [image, scale] = *picked;
        // Pixels over scale give points, and with y up the picture hangs below the pointer: an 800
        // × 600 image at scale 2 picked at (100, 500) gives the rect (100, 200, 400, 300).
        const Rect rect{pointer.x, pointer.y - image.height() / scale, image.width() / scale, image.height() / scale};
        done(CaptureResult{std::move(image), scale, rect});
    });
}

void presentPermissionAlert() {
    ModalAlert::run({QStringLiteral("Screen Capture Not Available"),
                     QStringLiteral("Quorvel can't capture the screen yet.\n\n") + accessAdvice(backend().lastRefusal()),
                     {QStringLiteral("OK")}});
}

}  // namespace ScreenCapturer
}  // namespace quorvel
