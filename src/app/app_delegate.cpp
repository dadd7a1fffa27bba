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
    // URLs on the command line are handled as if opened once launch is over.
    if (std::vector<std::string> urls = handleArguments(arguments, workingDirectory).urls; !urls.empty()) {
        QTimer::singleShot(0, this, [this, urls = std::move(urls)] { handleIncomingURLs(urls); });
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
            continue;
        }
        std::vector<std::string> paths = request.paths;
        for (const std::string& file : request.selectionFiles) {
            if (const std::optional<std::vector<std::string>> selection = environment.takeSelection(file)) {
                paths.insert(paths.end(), selection->begin(), selection->end());
            } else {
                // Gone, or never one of ours: the selection it stood for is lost.
                environment.beep();
            }
        }
        if (!paths.empty()) {
            importAndShow(paths);
        }
    }
}

void AppDelegate::handleHandover(const Handover& handover) {
    if (handover.arguments.empty()) {
        applicationShouldHandleReopen();
        return;
    }
    handleIncomingURLs(handleArguments(handover.arguments, handover.workingDirectory).urls);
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
