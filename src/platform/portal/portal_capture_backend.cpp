/*
 * Captures the desktop through the screenshot portal: shareableContent asks for one full picture
 * with our windows hidden, keeps it as the layout with its logical bounds and pixels-per-point
 * scale, and lists the screens. screenshot then cuts each display's piece out of that layout
 * without copying pixels, so shareableContent must succeed first. pickWindow runs a separate,
 * interactive request in which the user picks what to capture. Failures set `refusal` for the
 * caller to read, and the portal's file is deleted once read when it lies in a picture or
 * temporary folder.
 */
#include "platform/portal/portal_capture_backend.h"

#include "platform/own_windows_hidden.h"
#include "platform/portal/portal_logging.h"
#include "platform/portal/screenshot_portal_request.h"
#include "platform/screen_numbers.h"

#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QScreen>
#include <QStandardPaths>
#include <QUrl>

#include <algorithm>
#include <cmath>

namespace quorvel {
namespace {

// Screens without a QScreen are skipped; with none left the rectangle stays empty.
QRect layoutOf(const std::vector<ScreenDescription>& screens) {
    QRect bounds;
    for (const ScreenDescription& screen : screens) {
        if (screen.screen != nullptr) {
            bounds = bounds.united(screen.screen->geometry());
        }
    }
    return bounds;
}

// What a copy of `from` would carry over besides its pixels; a setter runs only when something differs,
// since it may copy the pixels of a view.
void carryOverMetadata(const QImage& from, QImage& to) {
    if (to.dotsPerMeterX() != from.dotsPerMeterX()) {
        to.setDotsPerMeterX(from.dotsPerMeterX());
    }
    if (to.dotsPerMeterY() != from.dotsPerMeterY()) {
        to.setDotsPerMeterY(from.dotsPerMeterY());
    }
    // An invalid colour space is not copied, leaving the target's own.
    if (from.colorSpace().isValid()) {
        to.setColorSpace(from.colorSpace());
    }
    // Text entries are copied key by key; keys only `to` has remain.
    for (const QString& key : from.textKeys()) {
        to.setText(key, from.text(key));
    }
}

}  // namespace

// giveUpAfter bounds the full-screen request; desktopPicksWindows is only stored here.
PortalCaptureBackend::PortalCaptureBackend(QDBusConnection bus, std::chrono::milliseconds giveUpAfter,
                                           bool desktopPicksWindows)
    : bus(std::move(bus)), giveUpAfter(giveUpAfter), desktopPicksWindows(desktopPicksWindows) {}

// Only asks whether the screenshot portal runs; the answer is discarded.
void PortalCaptureBackend::warmUp() { (void)screenshotPortalRunning(bus); }

std::optional<ShareableContent> PortalCaptureBackend::shareableContent() {
    // Cleared first, so a failed call leaves screenshot() nothing stale to cut from.
    layout = QImage();
    const std::vector<ScreenDescription> described = ScreenNumbers::describeScreens();
    const QRect bounds = layoutOf(described);
    ScreenshotPortalAnswer answer;
    {
        // The portal cannot leave our windows out; they leave the screen while it takes the picture.
        OwnWindowsHidden hidden;
        // The block ends right after the request, so our windows return before the file is read.
        answer = requestPortalScreenshot(bus, giveUpAfter);
    }
    std::optional<QImage> picture = takePicture(answer);
    if (!picture) {
        return std::nullopt;
    }
    // A picture with no screen to map it to is treated as a refusal.
    if (bounds.isEmpty()) {
        qCDebug(lcPortal, "a screenshot, but no screen to lay it over");
        refusal = CaptureRefusal::portalRefused;
        return std::nullopt;
    }
    layout = std::move(*picture);
    layoutBounds = bounds;
    // The layout's pixels per point: a 3840-pixel picture over 1920 points of screens gives 2.0,
    // one ratio for all screens.
    layoutScale = static_cast<double>(layout.width()) / bounds.width();

    ShareableContent content;
    for (const ScreenDescription& screen : described) {
        content.displays.push_back({screen.number, screen.frame.width, screen.frame.height});
    }
    return content;
}

std::optional<QImage> PortalCaptureBackend::takePicture(const ScreenshotPortalAnswer& answer) {
    // A refusal maps to portalRefused; any other status short of taken maps to portalMissing.
    if (answer.status != ScreenshotPortalAnswer::Status::taken) {
        refusal = answer.status == ScreenshotPortalAnswer::Status::refused ? CaptureRefusal::portalRefused
                                                                           : CaptureRefusal::portalMissing;
        return std::nullopt;
    }
    const QUrl url(answer.uri);
    if (!url.isLocalFile()) {
        qCWarning(lcPortal, "the portal's screenshot is no local file: %s", qUtf8Printable(answer.uri));
        refusal = CaptureRefusal::portalRefused;
        return std::nullopt;
    }
    const QString path = url.toLocalFile();
    QImage picture = pictureReader.read(path);
    // Only the file the portal has just named, and only where screenshots are put, is ours to delete.
    if (liesIn(path, disposableFolders())) {
        QFile::remove(path);
    }
    if (picture.isNull()) {
        refusal = CaptureRefusal::portalRefused;
        return std::nullopt;
    }
    return picture;
}

void PortalCaptureBackend::pickWindow(std::function<void(PickedWindow)> done) {
    // One pick at a time: a second call is answered at once with nothing.
    if (pick) {
        qCDebug(lcPortal, "a window pick is already open in the desktop's dialog");
        refusal = CaptureRefusal::portalRefused;
        done(std::nullopt);
        return;
    }
    // The user takes their time in the desktop's dialog; the request waits as long as it stays open.
    constexpr auto userPatience = std::chrono::hours(1);
    pick = std::make_unique<ScreenshotPortalRequest>(
        bus, userPatience, PortalScreenshotMode::userChooses,
        [this, done = std::move(done)](const ScreenshotPortalAnswer& answer) {
            // Called by the request itself, which goes once this returns.
            pick.release()->deleteLater();
            std::optional<QImage> picture = takePicture(answer);
            if (!picture) {
                done(std::nullopt);
                return;
            }
            // The highest device pixel ratio among the screens, never below 1: screens at 1.0 and
            // 1.5 give 1.5.
            double scale = 1;
            for (const QScreen* screen : QGuiApplication::screens()) {
                scale = std::max(scale, screen->devicePixelRatio());
            }
            done(std::pair{std::move(*picture), scale});
        });
}

std::optional<QImage> PortalCaptureBackend::screenshot(const ShareableDisplay& display, const ScreenshotRequest&) {
    // Requires a successful shareableContent since the last release.
    if (layout.isNull()) {
        qCDebug(lcPortal, "display %u: no screenshot taken to cut it from", display.displayID);
        return std::nullopt;
    }
    const std::vector<ScreenDescription> described = ScreenNumbers::describeScreens();
    const auto screen = std::ranges::find(described, display.displayID, &ScreenDescription::number);
    if (screen == described.end() || screen->screen == nullptr) {
        qCDebug(lcPortal, "display %u: no such screen", display.displayID);
        return std::nullopt;
    }
    // The screen's logical rectangle within the layout, at the picture's pixels per point.
    const QRect logical = screen->screen->geometry().translated(-layoutBounds.topLeft());
    const auto pixels = [&](int value) { return static_cast<int>(std::lround(value * layoutScale)); };
    const int left = pixels(logical.left());
    const int top = pixels(logical.top());
    const QRect piece = QRect(left, top, pixels(logical.left() + logical.width()) - left,
                              pixels(logical.top() + logical.height()) - top)
                            .intersected(layout.rect());
    if (piece.isEmpty()) {
        qCDebug(lcPortal, "display %u lies outside the %dx%d screenshot", display.displayID, layout.width(),
                layout.height());
        return std::nullopt;
    }
    // A screen covering the whole picture gets the layout itself, which QImage shares instead of
    // copying.
    if (piece == layout.rect()) {
        return layout;
    }
    // A view into the picture, which it keeps alive: no pixel is copied. Writing to it makes a copy.
    const uchar* topLeft = layout.constBits() + qsizetype{piece.top()} * layout.bytesPerLine() +
                           qsizetype{piece.left()} * (layout.depth() / 8);
    // The heap copy of the layout holds its pixel data alive until the view's cleanup deletes it,
    // so replacing `layout` does not invalidate the view.
    QImage view(topLeft, piece.width(), piece.height(), layout.bytesPerLine(), layout.format(),
                [](void* picture) { delete static_cast<QImage*>(picture); }, new QImage(layout));
    // The view starts without the layout's resolution, colour space and text, so they are carried
    // over.
    carryOverMetadata(layout, view);
    return view;
}

std::vector<ScreenDescription> PortalCaptureBackend::screens() {
    std::vector<ScreenDescription> described = ScreenNumbers::describeScreens();
    // Until a screenshot exists, screens report the scales describeScreens gives.
    if (!layout.isNull()) {
        for (ScreenDescription& screen : described) {
            screen.scale = layoutScale;
        }
    }
    return described;
}

void PortalCaptureBackend::releaseSpareMemory() {
    // After this, screenshot() returns nothing until shareableContent runs again.
    layout = QImage();
    pictureReader.releaseSpareMemory();
}

// The Pictures locations, Qt's temporary folder, and /tmp, where the portal's files may land.
QStringList PortalCaptureBackend::disposableFolders() {
    QStringList folders = QStandardPaths::standardLocations(QStandardPaths::PicturesLocation);
    folders << QDir::tempPath() << QStringLiteral("/tmp");
    return folders;
}

bool PortalCaptureBackend::liesIn(const QString& path, const QStringList& folders) {
    const QFileInfo file(path);
    // A relative or missing path never counts as lying in a folder.
    if (!file.isAbsolute() || !file.exists()) {
        return false;
    }
    // Canonical paths resolve symbolic links on both sides, and the trailing slash keeps /tmp from
    // matching /tmpx; a folder that does not exist has an empty canonical path and is skipped.
    const QString folder = file.absoluteDir().canonicalPath();
    return std::ranges::any_of(folders, [&](const QString& candidate) {
        const QString root = QDir(candidate).canonicalPath();
        return !root.isEmpty() && (folder == root || folder.startsWith(root + QLatin1Char('/')));
    });
}

}  // namespace quorvel
