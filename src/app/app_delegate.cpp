/*
 * Routes launch arguments, hand-overs from later launches, incoming URLs, hot keys and menu
 * actions to captures, the editor and the date shift window, all through the AppEnvironment.
 * Launch registers the delegate with the responder chain and the hot keys before the status item,
 * then queues URLs, a capture and the warm-up on zero-delay timers so that they run once launch is
 * over. Hand-overs take the same argument reading but act at once. Image opening is delegated to
 * ImageOpenings, whose results come back through showOpenedImage.
 */
#include "app/app_delegate.h"

#include "app/app_environment.h"
#include "app/image_for_editor.h"
#include "app/image_openings.h"
#include "app/incoming_urls.h"
#include "app/launch_arguments.h"
#include "ui/responder_chain.h"

#include <QFile>
#include <QFileInfo>
#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>

namespace quorvel {

// Files opened in the editor are loaded by ImageOpenings, which reports each result, failure or
// image, to showOpenedImage.
AppDelegate::AppDelegate(AppEnvironment& environment, std::unique_ptr<HotKeyGrabber> grabber)
    : environment(environment), keys(std::move(grabber)),
      openings(std::make_unique<ImageOpenings>([this](const QString& path, BackgroundImageLoad::Result loaded) {
          showOpenedImage(path, std::move(loaded));
      })) {}

// The responder chain stops pointing at this delegate once it is destroyed.
AppDelegate::~AppDelegate() { ResponderChain::setApplicationDelegate(nullptr); }

void AppDelegate::applicationDidFinishLaunching(const std::vector<std::string>& arguments,
                                                const std::string& workingDirectory) {
    environment.installMainMenu();
    ResponderChain::setApplicationDelegate(this);
    // The status menu's shortcut row reads whether Print Screen could be had, so the keys come first.
    keys.onHotKey = [this](HotKeyID id) { hotKeyPressed(id); };
    keys.onDesktopAnswer = [this](const DesktopShortcutAnswer& answer) { showDesktopAnswer(answer); };
    keys.registerAll(environment.seesWindows());
    setupStatusItem();
    // Opens the editor operand and imports paths at once; URLs and a capture come back in the
    // result for the timers below.
    LaunchArguments read = handleArguments(arguments, workingDirectory);
    // An offer's alert is modal: beside a capture's overlay it would take the overlay's pointer and keys.
    // A launch that asks for a capture, or brings URLs (which may ask for one), leaves the offers to a
    // later launch.
    if (!read.capture && read.urls.empty()) {
        offerFinderMenuSetupIfNeeded();
        offerGnomeShortcutsIfNeeded();
    }
    // Deferred until the launch has returned to the event loop.
    QTimer::singleShot(0, this, [this] { environment.warmUpCapture(); });
    // URLs and a capture on the command line are handled as if asked for once launch is over.
    if (!read.urls.empty()) {
        QTimer::singleShot(0, this, [this, urls = std::move(read.urls)] { handleIncomingURLs(urls); });
    }
    if (read.capture) {
        // The capture and its delay are copied into the lambda, since `read` is gone by the time
        // the timer fires.
        QTimer::singleShot(0, this, [this, capture = *read.capture, delay = read.captureDelaySeconds] {
            startCapture(capture, delay);
        });
    }
}

// The choice of capture is wrapped in a lambda so that it can run now or be handed to the
// countdown.
void AppDelegate::startCapture(CaptureRequest request, std::optional<int> delaySeconds) {
    const auto capture = [this, request] {
        switch (request) {
        case CaptureRequest::region:
            environment.startRegionCapture();
            break;
        case CaptureRequest::screen:
            environment.startFullScreenCapture();
            break;
        case CaptureRequest::window:
            environment.startWindowCapture();
            break;
        }
    };
    // Any delay that is present goes through the countdown, zero included.
    if (delaySeconds) {
        environment.startCountdown(*delaySeconds, capture);
    } else {
        capture();
    }
}

LaunchArguments AppDelegate::handleArguments(const std::vector<std::string>& arguments,
                                             const std::string& workingDirectory) {
    // Whether an argument names an existing path is asked of the environment.
    LaunchArguments read = readLaunchArguments(arguments, workingDirectory, [this](const std::string& path) {
        return environment.pathExists(path);
    });
    if (read.openOperand) {
        openInEditor(QFile::decodeName(QByteArray::fromStdString(*read.openOperand)));
    }
    if (!read.paths.empty()) {
        importAndShow(read.paths);
    }
    return read;
}

// Runs `offer` on the event loop only the first time `settingKey` is seen unset.
void AppDelegate::offerOnce(const char* settingKey, std::function<void()> offer) {
    QSettings& settings = environment.settings();
    if (settings.value(settingKey, false).toBool()) {
        return;
    }
    // Written before asking, so that the offer is made once whatever becomes of it.
    settings.setValue(settingKey, true);
    // Flushed at once, so that a quit while the alert is up still counts as the offer made.
    settings.sync();
    QTimer::singleShot(0, this, std::move(offer));
}

// Left unrecorded where no file manager is installed, so that installing one brings the offer.
void AppDelegate::offerFinderMenuSetupIfNeeded() {
    // An already enabled extension also returns before anything is recorded.
    if (!environment.fileManagerFound() || environment.finderExtensionEnabled()) {
        return;
    }
    offerOnce(didOfferFinderMenuKey, [this] {
        if (environment.askToEnableFinderMenu()) {
            environment.showFinderManagement();
        }
    });
}

// GNOME lets no program take keys for itself; its own custom shortcuts can run the capture command.
void AppDelegate::offerGnomeShortcutsIfNeeded() {
    // Only the route that uses GNOME's custom shortcuts gets this offer, and only while they are
    // not yet added.
    if (environment.hotKeyRoute() != HotKeyRoute::gnomeCustomShortcuts || environment.gnomeShortcutsAdded()) {
        return;
    }
    offerOnce(didOfferGnomeShortcutsKey, [this] {
        if (environment.askToAddGnomeShortcuts()) {
            addGnomeShortcuts();
        }
    });
}

void AppDelegate::handleIncomingURLs(const std::vector<std::string>& urls) {
    // Requests are handled in order; a region capture or a refusal ends that request's handling.
    for (const IncomingRequest& request : readIncomingUrls(urls)) {
        if (request.kind == IncomingRequest::Kind::regionCapture) {
            environment.startRegionCapture();
            continue;
        }
        if (request.kind == IncomingRequest::Kind::refused) {
            refuse(*request.refused);
            continue;
        }
        // Copied so that the paths listed by selection files can be added to those in the URL.
        std::vector<std::string> paths = request.paths;
        for (const std::string& file : request.selectionFiles) {
            if (const std::optional<std::vector<std::string>> selection = environment.takeSelection(file)) {
                paths.insert(paths.end(), selection->begin(), selection->end());
            } else {
                // Gone, or never one of ours: the selection it stood for is lost.
                environment.beep();
            }
        }
        // A selection file is ours, but what it holds is checked like any path in a URL.
        if (const std::optional<RefusedPath> refused = firstRefusedPath(paths)) {
            // One refused path refuses the whole request: none of its paths are imported.
            refuse(*refused);
        } else if (!paths.empty()) {
            importAndShow(paths);
        }
    }
}

void AppDelegate::refuse(const RefusedPath& refused) {
    reportProblem(QStringLiteral("Quorvel refused a request to change file dates."),
                  QString::fromStdString(refusalReason(refused)));
}

// The beep is immediate; the alert is queued.
void AppDelegate::reportProblem(QString message, QString reason) {
    environment.beep();
    // Queued like the launch alerts, so that neither the launch nor a hand-over waits on it.
    QTimer::singleShot(0, this, [this, message = std::move(message), reason = std::move(reason)] {
        environment.showProblem(message, reason);
    });
}

// A later launch with no arguments acts as a reopen.
void AppDelegate::handleHandover(const Handover& handover) {
    if (handover.arguments.empty()) {
        applicationShouldHandleReopen();
        return;
    }
    const LaunchArguments read = handleArguments(handover.arguments, handover.workingDirectory);
    // Unlike at launch, URLs and the capture are handled now and the setup offers are not made.
    handleIncomingURLs(read.urls);
    if (read.capture) {
        startCapture(*read.capture, read.captureDelaySeconds);
    }
}

// Shows the date shift window only when no window is visible; always reports the reopen as
// handled.
bool AppDelegate::applicationShouldHandleReopen() {
    if (!environment.anyWindowVisible()) {
        environment.showDateShiftWindow();
    }
    return true;
}

void AppDelegate::importAndShow(const std::vector<std::string>& paths) {
    environment.importPaths(paths);
    environment.showDateShiftWindow();
}

void AppDelegate::openInEditor(const QString& path) { openings->open(path); }

void AppDelegate::showOpenedImage(const QString& path, BackgroundImageLoad::Result loaded) {
    // The result holds either an ImageFileFailure or an ImageForEditor.
    if (const auto* failure = std::get_if<ImageFileFailure>(&loaded)) {
        reportProblem(QStringLiteral("The file “%1” could not be opened.").arg(QFileInfo(path).fileName()),
                      failure->reason);
        return;
    }
    const auto& image = std::get<ImageForEditor>(loaded);
    // The file's name without its folder is passed along with the image.
    environment.openEditor(image.image, image.scale, image.suggestedName, QFileInfo(path).fileName());
}

void AppDelegate::hotKeyPressed(HotKeyID id) {
    switch (id) {
    case HotKeyID::regionCapture:
    // Both region hot keys start the same capture.
    case HotKeyID::regionCaptureAlt:
        environment.startRegionCapture();
        break;
    case HotKeyID::fullScreenCapture:
        environment.startFullScreenCapture();
        break;
    case HotKeyID::windowCapture:
        environment.startWindowCapture();
        break;
    }
}

void AppDelegate::captureRegion() { environment.startRegionCapture(); }
void AppDelegate::captureFullScreen() { environment.startFullScreenCapture(); }
// The menu's window item starts a window pick, not the startWindowCapture that the hot key and
// delayed captures use.
void AppDelegate::captureWindow() { environment.startWindowPick(); }
// The delay comes from chosenCaptureDelay; whether it is present decides between countdown and
// immediate capture.
void AppDelegate::captureRegionLater() { startCapture(CaptureRequest::region, chosenCaptureDelay()); }
void AppDelegate::captureFullScreenLater() { startCapture(CaptureRequest::screen, chosenCaptureDelay()); }
void AppDelegate::captureWindowLater() { startCapture(CaptureRequest::window, chosenCaptureDelay()); }
void AppDelegate::openDateShift() { environment.showDateShiftWindow(); }
void AppDelegate::manageFinderMenu() { environment.showFinderManagement(); }
void AppDelegate::quit() { environment.quit(); }

void AppDelegate::openImage() {
    if (const std::optional<QString> path = environment.chooseImage()) {
        openInEditor(*path);
    }
}

// Must list the same actions that perform handles; anything else is left to other responders.
bool AppDelegate::respondsTo(MenuAction action) const {
    switch (action) {
    case MenuAction::newCapture:
    case MenuAction::openImage:
    case MenuAction::newDateShift:
    case MenuAction::terminate:
        return true;
    default:
        return false;
    }
}

// The int argument is not used by any of these actions.
void AppDelegate::perform(MenuAction action, int) {
    switch (action) {
    case MenuAction::newCapture:
        captureRegion();
        break;
    case MenuAction::openImage:
        openImage();
        break;
    case MenuAction::newDateShift:
        openDateShift();
        break;
    case MenuAction::terminate:
        quit();
        break;
    default:
        break;
    }
}

}  // namespace quorvel
