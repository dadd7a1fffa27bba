#pragma once

#include "platform/capture_backend.h"
#include "platform/portal/screenshot_png_reader.h"
#include "platform/portal/screenshot_portal_request.h"

#include <QDBusConnection>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>
#include <memory>

namespace quorvel {

// Capture through the desktop's Screenshot portal, where the compositor gives out no screen copies of
// its own (GNOME, KDE Plasma): one picture of the whole layout, at the largest scale, cut into one
// piece per screen. The portal's file is read, then deleted when it is the one just named and lies
// where screenshots go.
class PortalCaptureBackend final : public CaptureBackend {
public:
    // Past `giveUpAfter` without an answer (the desktop may ask the user first) a request counts as refused.
    // `desktopPicksWindows`: the portal's own dialog lets the user choose a window (GNOME, KDE Plasma).
    static constexpr std::chrono::minutes answerPatience{2};
    explicit PortalCaptureBackend(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  std::chrono::milliseconds giveUpAfter = answerPatience,
                                  bool desktopPicksWindows = false);

    std::optional<ShareableContent> shareableContent() override;
    // The display's part of the picture shareableContent() took, our windows hidden whatever the request
    // says: the portal hands over one picture of the whole desktop at its own size.
    std::optional<QImage> screenshot(const ShareableDisplay& display, const ScreenshotRequest& request) override;
    // The screens, each with the picture's pixels per point once there is one.
    std::vector<ScreenDescription> screens() override;
    void releaseSpareMemory() override;
    // Only finds out whether a portal runs: a screenshot now would be thrown away.
    void warmUp() override;
    CaptureRefusal lastRefusal() const override { return refusal; }
    bool offersWindowPick() const override { return desktopPicksWindows; }
    // The portal's dialog, where the user may choose a window; its picture is at the largest scale.
    void pickWindow(std::function<void(PickedWindow)> done) override;

    // The folders whose files may be deleted after reading: the user's pictures and the temporary
    // folders (the portal's own may be the system's).
    static QStringList disposableFolders();
    // Whether the file at `path` lies inside one of `folders` (or below), after resolving links in the
    // folders' paths.
    static bool liesIn(const QString& path, const QStringList& folders);

private:
    // Reads the picture the portal answered with and deletes its file where that is ours to do; none
    // (with the refusal noted) when there is no picture.
    std::optional<QImage> takePicture(const ScreenshotPortalAnswer& answer);

    QDBusConnection bus;
    std::chrono::milliseconds giveUpAfter;
    bool desktopPicksWindows;
    CaptureRefusal refusal = CaptureRefusal::portalMissing;
    // The dialog's request while it is open.
    std::unique_ptr<ScreenshotPortalRequest> pick;
    ScreenshotPngReader pictureReader;
    // The last answer's picture, the layout it shows (Qt's coordinates) and its pixels per point.
    QImage layout;
    QRect layoutBounds;
    double layoutScale = 1;
};

}  // namespace quorvel
