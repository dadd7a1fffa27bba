#include "app/app_delegate.h"

#include "app/app_environment.h"
#include "app/image_for_editor.h"
#include "app/incoming_urls.h"
#include "app/launch_arguments.h"
#include "app/responder_chain.h"
#include "capture/screen_capturer.h"

#include <QFile>
#include <QMenu>
#include <QSettings>
#include <QSystemTrayIcon>
#include <QTimer>

namespace quorvel {

AppDelegate::AppDelegate(AppEnvironment& environment, std::unique_ptr<HotKeyGrabber> grabber)
    : environment(environment), keys(std::move(grabber)) {}

AppDelegate::~AppDelegate() { ResponderChain::setApplicationDelegate(nullptr); }

void AppDelegate::applicationDidFinishLaunching(const std::vector<std::string>& arguments,
                                                const std::string& workingDirectory) {
    environment.installMainMenu();
    ResponderChain::setApplicationDelegate(this);
    // The status menu's shortcut row reads whether F13 could be had, so the keys come first.
    keys.onHotKey = [this](HotKeyID id) { hotKeyPressed(id); };
    keys.registerAll();
    setupStatusItem();
    offerFinderMenuSetupIfNeeded();
    if (ScreenCapturer::isTranslocated(environment.executablePath())) {
        QTimer::singleShot(0, this, [this] { environment.presentTranslocationAlert(); });
    } else {
        QTimer::singleShot(0, this, [this] { environment.warmUpCapture(); });
    }
    // URLs and a capture on the command line are handled as if asked for once launch is over.
    LaunchArguments read = handleArguments(arguments, workingDirectory);
    if (!read.urls.empty()) {
        QTimer::singleShot(0, this, [this, urls = std::move(read.urls)] { handleIncomingURLs(urls); });
    }
    if (read.capture) {
        QTimer::singleShot(0, this, [this, capture = *read.capture] { startCapture(capture); });
    }
}

void AppDelegate::startCapture(CaptureRequest request) {
    if (request == CaptureRequest::region) {
        environment.startRegionCapture();
    } else {
        environment.startFullScreenCapture();
    }
}

LaunchArguments AppDelegate::handleArguments(const std::vector<std::string>& arguments,
                                             const std::string& workingDirectory) {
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

void AppDelegate::offerFinderMenuSetupIfNeeded() {
    if (environment.finderExtensionEnabled()) {
        return;
    }
    QSettings& settings = environment.settings();
    if (settings.value(didOfferFinderMenuKey, false).toBool()) {
        return;
    }
    // Written before asking, so that the offer is made once whatever becomes of it.
    settings.setValue(didOfferFinderMenuKey, true);
    settings.sync();
    QTimer::singleShot(0, this, [this] {
        if (environment.askToEnableFinderMenu()) {
            environment.showFinderManagement();
        }
    });
}

void AppDelegate::handleIncomingURLs(const std::vector<std::string>& urls) {
    for (const IncomingRequest& request : readIncomingUrls(urls)) {
        if (request.kind == IncomingRequest::Kind::regionCapture) {
            environment.startRegionCapture();
        } else {
            importAndShow(request.paths);
        }
    }
}

void AppDelegate::handleHandover(const Handover& handover) {
    if (handover.arguments.empty()) {
        applicationShouldHandleReopen();
        return;
    }
    const LaunchArguments read = handleArguments(handover.arguments, handover.workingDirectory);
    handleIncomingURLs(read.urls);
    if (read.capture) {
        startCapture(*read.capture);
    }
}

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

void AppDelegate::openInEditor(const QString& path) {
    const std::optional<ImageForEditor> loaded = loadImageForEditor(path);
    if (!loaded) {
        environment.beep();
        return;
    }
    environment.openEditor(loaded->image, loaded->scale, loaded->suggestedName);
}

void AppDelegate::hotKeyPressed(HotKeyID id) {
    switch (id) {
    case HotKeyID::regionCapture:
    case HotKeyID::regionCaptureAlt:
        environment.startRegionCapture();
        break;
    case HotKeyID::fullScreenCapture:
        environment.startFullScreenCapture();
        break;
    }
}

void AppDelegate::captureRegion() { environment.startRegionCapture(); }
void AppDelegate::captureFullScreen() { environment.startFullScreenCapture(); }
void AppDelegate::openDateShift() { environment.showDateShiftWindow(); }
void AppDelegate::manageFinderMenu() { environment.showFinderManagement(); }
void AppDelegate::quit() { environment.quit(); }

void AppDelegate::openImage() {
    if (const std::optional<QString> path = environment.chooseImage()) {
        openInEditor(*path);
    }
}

// An X11 session has no screen-recording permission and no settings page for one.
void AppDelegate::openPermissions() {}

bool AppDelegate::respondsTo(MenuAction action) const {
    return action == MenuAction::newCapture || action == MenuAction::newDateShift;
}

void AppDelegate::perform(MenuAction action, int) {
    if (action == MenuAction::newCapture) {
        captureRegion();
    } else if (action == MenuAction::newDateShift) {
        openDateShift();
    }
}

}  // namespace quorvel
