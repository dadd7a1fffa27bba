#include "capture/screen_capturer.h"

#include "capture/modal_alert.h"
#include "capture/selection_geometry.h"
#include "platform/capture_backend.h"
#include "platform/platform_loader.h"

#include <QCoreApplication>

#include <algorithm>
#include <utility>

namespace quorvel {

QString errorDescription(ScreenCaptureError error) {
    switch (error) {
    case ScreenCaptureError::noPermission:
        return QStringLiteral("Quorvel needs Screen Recording permission to capture the screen.");
    case ScreenCaptureError::noDisplays:
        return QStringLiteral("No displays were available to capture.");
    }
    return {};
}

namespace ScreenCapturer {
namespace {

std::shared_ptr<CaptureBackend>& installed() {
    static std::shared_ptr<CaptureBackend> instance;
    return instance;
}

std::optional<QImage> capture(const ShareableDisplay& display, const ShareableContent& content,
                              const ScreenDescription& screen) {
    // Our own windows (a toast, say) never appear in a capture.
    std::vector<int64_t> excluded;
    const int64_t self = QCoreApplication::applicationPid();
    if (std::ranges::find(content.applicationProcessIDs, self) != content.applicationProcessIDs.end()) {
        excluded.push_back(self);
    }
    ScreenshotConfiguration configuration;
    configuration.width = static_cast<int>(screen.scale * display.width);
    configuration.height = static_cast<int>(screen.scale * display.height);
    return backend().screenshot(display, excluded, configuration);
}

}  // namespace

CaptureBackend& backend() {
    if (installed() == nullptr) {
        installed() = PlatformLoader::loadCaptureBackend();
    }
    return *installed();
}

void setBackend(std::shared_ptr<CaptureBackend> replacement) { installed() = std::move(replacement); }

void warmUp() { (void)backend().shareableContent(); }

void releaseSpareMemory() { backend().releaseSpareMemory(); }

CaptureOutcome<std::vector<DisplayShot>> captureAllDisplays() {
    const std::optional<ShareableContent> content = backend().shareableContent();
    if (!content) {
        return ScreenCaptureError::noPermission;
    }
    std::vector<DisplayShot> shots;
    for (const ShareableDisplay& display : content->displays) {
        const std::vector<ScreenDescription> screens = backend().screens();
        const auto screen = std::ranges::find(screens, display.displayID, &ScreenDescription::number);
        if (screen == screens.end()) {
            continue;
        }
        if (std::optional<QImage> image = capture(display, *content, *screen)) {
            shots.push_back({display.displayID, std::move(*image), screen->frame, screen->scale, screen->screen});
        }
    }
    if (shots.empty()) {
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
    return std::move(shots[SelectionGeometry::displayIndexContaining(frames, point)]);
}

bool isTranslocated(const QString& executablePath) {
    return executablePath.contains(QLatin1String("/AppTranslocation/"));
}

void presentPermissionAlert() {
    if (isTranslocated(QCoreApplication::applicationFilePath())) {
        presentTranslocationAlert();
        return;
    }
    const int choice = ModalAlert::run(
        {QStringLiteral("Screen Recording Permission Required"),
         QStringLiteral("Quorvel can't capture the screen yet.\n\n"
                        "Open System Settings \u203a Privacy & Security \u203a Screen & System Audio Recording "
                        "and enable Quorvel, then try again.\n\n"
                        "If it is already switched on there, macOS is holding a stale permission from an "
                        "earlier build and the switch won't do anything. Reset it, then open the app again to "
                        "get a fresh prompt."),
         {QStringLiteral("Open System Settings"), QStringLiteral("Reset Permission & Quit"),
          QStringLiteral("Cancel")}});
    // There are no system settings to open for screen access on Linux.
    if (choice == 1) {
        resetPermissionAndQuit();
    }
}

void resetPermissionAndQuit() { QCoreApplication::quit(); }

void presentTranslocationAlert() {
    const int choice = ModalAlert::run(
        {QStringLiteral("Move Quorvel to Applications"),
         QStringLiteral("Quorvel was opened straight from the folder it was downloaded to, so macOS is running "
                        "it from a temporary read-only copy. Screen Recording permission can't stick to that "
                        "copy \u2014 enabling it in System Settings won't help.\n\n"
                        "Quit the app, drag Quorvel.app into your Applications folder, then open it from there. "
                        "The installer package does this for you."),
         {QStringLiteral("Quit Quorvel"), QStringLiteral("Continue Anyway")}});
    if (choice == 0) {
        QCoreApplication::quit();
    }
}

}  // namespace ScreenCapturer
}  // namespace quorvel
