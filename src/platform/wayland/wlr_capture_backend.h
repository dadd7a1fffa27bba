#pragma once

#include "platform/capture_backend.h"
#include "platform/wayland/screencopy_buffers.h"

#include <memory>

namespace quorvel {

class WaylandOutputs;

// Capture on compositors that offer wlr-screencopy (sway, Hyprland, river, labwc, Wayfire): one frame per
// output at its own scale, through a connection of our own. Outputs and Qt's screens meet by name.
class WlrCaptureBackend final : public CaptureBackend {
public:
    static bool compositorOffersScreencopy();
    // None when the compositor cannot be reached or offers no screencopy.
    static std::unique_ptr<WlrCaptureBackend> connect();
    ~WlrCaptureBackend() override;

    std::optional<ShareableContent> shareableContent() override;
    std::optional<QImage> screenshot(const ShareableDisplay& display, const ScreenshotRequest& request) override;
    std::vector<ScreenDescription> screens() override;
    void releaseSpareMemory() override;

private:
    explicit WlrCaptureBackend(std::unique_ptr<WaylandOutputs> connection);

    std::unique_ptr<WaylandOutputs> connection;
    // Goes before the connection its buffers were made on.
    ScreencopyBuffers buffers;
};

}  // namespace quorvel
