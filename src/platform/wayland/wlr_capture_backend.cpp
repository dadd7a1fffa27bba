/*
 * Captures Wayland outputs through wlr-screencopy on a compositor connection kept apart from Qt's.
 * Qt's screens, as ScreenNumbers numbers them, are paired with the compositor's outputs by name.
 * Only screens with a paired output are listed as shareable. A screenshot finds its display the
 * same way and then asks copyOutputFrame for one frame of that output, drawing on the backend's
 * buffer pool. shareableContent refreshes the output list with a round trip first, while
 * screenshot uses the list as it stands.
 */
#include "platform/wayland/wlr_capture_backend.h"

#include "platform/own_windows_hidden.h"
#include "platform/screen_numbers.h"
#include "platform/wayland/screencopy_frame.h"
#include "platform/wayland/wayland_logging.h"
#include "platform/wayland/wayland_outputs.h"

#include <QScreen>

#include <algorithm>

namespace quorvel {
namespace {

// A screen with no QScreen gives null. Otherwise the output list is searched linearly for an equal
// name, and the first match wins.
const WaylandOutputs::Output* outputOf(const WaylandOutputs& connection, const ScreenDescription& screen) {
    if (screen.screen == nullptr) {
        return nullptr;
    }
    const std::string name = screen.screen->name().toStdString();
    const auto& outputs = connection.outputs();
    const auto found = std::ranges::find_if(outputs, [&](const auto& output) { return output->name == name; });
    return found != outputs.end() ? found->get() : nullptr;
}

}  // namespace

// This opens a full connection, checks its globals and closes it again when the temporary is
// destroyed. A caller that wants a backend calls connect instead.
bool WlrCaptureBackend::compositorOffersScreencopy() { return connect() != nullptr; }

std::unique_ptr<WlrCaptureBackend> WlrCaptureBackend::connect() {
    std::unique_ptr<WaylandOutputs> connection = WaylandOutputs::connect();
    if (connection == nullptr) {
        return nullptr;
    }
    // Capture needs both globals, so lacking either, no backend is made. When both are missing,
    // the log names screencopy.
    if (connection->screencopy() == nullptr || connection->sharedMemory() == nullptr) {
        qCDebug(lcWayland, "the compositor offers no %s", connection->screencopy() == nullptr ? "wlr-screencopy" : "wl_shm");
        return nullptr;
    }
    // The constructor is private, so the pointer is built with new rather than make_unique.
    return std::unique_ptr<WlrCaptureBackend>(new WlrCaptureBackend(std::move(connection)));
}

WlrCaptureBackend::WlrCaptureBackend(std::unique_ptr<WaylandOutputs> connection) : connection(std::move(connection)) {}

WlrCaptureBackend::~WlrCaptureBackend() = default;

std::optional<ShareableContent> WlrCaptureBackend::shareableContent() {
    // A failed round trip gives no content at all rather than an empty list.
    if (!connection->update()) {
        return std::nullopt;
    }
    ShareableContent content;
    for (const ScreenDescription& screen : ScreenNumbers::describeScreens()) {
        if (outputOf(*connection, screen) != nullptr) {
            // The display's size is Qt's frame for the screen, not the output's device pixels.
            content.displays.push_back({screen.number, screen.frame.width, screen.frame.height});
        }
    }
    return content;
}

std::optional<QImage> WlrCaptureBackend::screenshot(const ShareableDisplay& display, const ScreenshotRequest& request) {
    const auto screens = ScreenNumbers::describeScreens();
    const auto screen = std::ranges::find(screens, display.displayID, &ScreenDescription::number);
    const WaylandOutputs::Output* output = screen != screens.end() ? outputOf(*connection, *screen) : nullptr;
    if (output == nullptr) {
        qCDebug(lcWayland, "display %u has no output of the compositor's by its screen's name", display.displayID);
        return std::nullopt;
    }
    // Kept in scope until the return, so our windows stay hidden while copyOutputFrame runs and
    // reappear afterwards.
    std::optional<OwnWindowsHidden> hidden;
    if (request.hidesOwnWindows) {
        hidden.emplace();
    }
    // The compositor sends the output as it shows it, at its device pixels; the pointer is left out.
    return copyOutputFrame(*connection, buffers, output->output);
}

std::vector<ScreenDescription> WlrCaptureBackend::screens() { return ScreenNumbers::describeScreens(); }

// Drops pooled buffers no capture is using.
void WlrCaptureBackend::releaseSpareMemory() { buffers.releaseUnused(); }

}  // namespace quorvel
