#pragma once

#include "platform/capture_backend.h"
#include "platform/portal/screenshot_png_reader.h"

#include <QDBusConnection>
#include <QImage>
#include <QRect>
#include <QString>
#include <QStringList>

#include <chrono>

namespace quorvel {

// Capture through the desktop's Screenshot portal, where the compositor gives out no screen copies of
// its own (GNOME, KDE Plasma): one picture of the whole layout, at the largest scale, cut into one
// piece per screen. The portal's file is read, then deleted when it is the one just named and lies
// where screenshots go.
class PortalCaptureBackend final : public CaptureBackend {
public:
    // Past `giveUpAfter` without an answer (the desktop may ask the user first) a request counts as refused.
    explicit PortalCaptureBackend(QDBusConnection bus = QDBusConnection::sessionBus(),
                                  std::chrono::milliseconds giveUpAfter = std::chrono::minutes(2));

    std::optional<ShareableContent> shareableContent() override;
    std::optional<QImage> screenshot(const ShareableDisplay& display, const std::vector<int64_t>& excludedApplications,
                                     const ScreenshotConfiguration& configuration) override;
    // The screens, each with the picture's pixels per point once there is one.
    std::vector<ScreenDescription> screens() override;
    void releaseSpareMemory() override;
    // Only finds out whether a portal runs: a screenshot now would be thrown away.
    void warmUp() override;
    CaptureRefusal lastRefusal() const override { return refusal; }

    // The folders whose files may be deleted after reading: the user's pictures and the temporary
    // folders (the portal's own may be the system's).
    static QStringList disposableFolders();
    // Whether the file at `path` lies inside one of `folders` (or below), after resolving links in the
    // folders' paths.
    static bool liesIn(const QString& path, const QStringList& folders);

private:
    QDBusConnection bus;
    std::chrono::milliseconds giveUpAfter;
    CaptureRefusal refusal = CaptureRefusal::portalMissing;
    ScreenshotPngReader pictureReader;
    // The last answer's picture, the layout it shows (Qt's coordinates) and its pixels per point.
    QImage layout;
    QRect layoutBounds;
    double layoutScale = 1;
};

}  // namespace quorvel
