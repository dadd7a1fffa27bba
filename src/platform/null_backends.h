#pragma once

#include "platform/capture_backend.h"
#include "platform/hot_key_grabber.h"

namespace quorvel {

// Where no backend fits the desktop: every capture is refused and no key can be grabbed.
class NullCaptureBackend final : public CaptureBackend {
public:
    std::optional<ShareableContent> shareableContent() override { return std::nullopt; }
    std::optional<QImage> screenshot(const ShareableDisplay&, const ScreenshotRequest&) override { return std::nullopt; }
    std::vector<ScreenDescription> screens() override { return {}; }
};

class NullHotKeyGrabber final : public HotKeyGrabber {
public:
    bool grab(std::uint32_t, std::uint32_t, std::uint32_t) override { return false; }
    void setPressHandler(std::function<void(std::uint32_t)>) override {}
};

}  // namespace quorvel
