#pragma once

#include "platform/capture_backend.h"

#include <QDBusConnection>

#include <memory>

namespace quorvel {

// Capture on KDE Plasma through KWin's own screenshot interface, org.kde.KWin.ScreenShot2: one picture
// per output at its device pixels, without the pointer, and without the Screenshot portal's round trip
// through a second process and a PNG file. KWin serves it only to programs whose installed desktop entry
// lists the interface and starts this very executable; once KWin refuses us, or goes, every call goes to
// `fallback` (the portal) for the rest of the session.
class KwinCaptureBackend final : public CaptureBackend {
public:
    KwinCaptureBackend(QDBusConnection bus, std::unique_ptr<CaptureBackend> fallback);

    // Whether KWin's screenshot interface is on the bus.
    static bool offered(const QDBusConnection& bus);

    std::optional<ShareableContent> shareableContent() override;
    std::optional<QImage> screenshot(const ShareableDisplay& display, const ScreenshotRequest& request) override;
    std::vector<ScreenDescription> screens() override;
    void releaseSpareMemory() override;
    // Nothing to prepare: KWin answers the first capture as fast as any.
    void warmUp() override {}
    CaptureRefusal lastRefusal() const override;
    // The portal's dialog, which KWin's interface has no counterpart of that we want.
    bool offersWindowPick() const override { return fallback->offersWindowPick(); }
    void pickWindow(std::function<void(PickedWindow)> done) override { fallback->pickWindow(std::move(done)); }

private:
    // The output named `name` as KWin shows it; none when the capture failed, with `refused` set when
    // KWin will not serve us at all.
    std::optional<QImage> captureOutput(const QString& name, bool hideOwnWindows);

    QDBusConnection bus;
    std::unique_ptr<CaptureBackend> fallback;
    bool refused = false;
};

}  // namespace quorvel
