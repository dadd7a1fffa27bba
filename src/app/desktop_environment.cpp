/*
 * Carries out each request of the application environment by passing it to the program's shared
 * controllers and desktop services: the capture controller, the Date Shift window, the editor
 * windows, the file-manager integration, GNOME's custom shortcuts and modal alerts. The
 * constructor is the one place that wires anything: it tells the shared capture controller how to
 * open an image in the editor. The rest of the methods keep no state of their own and simply
 * forward or ask. Each method that asks with a two-button alert returns true only when the alert
 * answers index 0, its first button.
 */
#include "app/desktop_environment.h"

#include "app/shortcut_lines_dialog.h"
#include "capture/capture_countdown.h"
#include "capture/controller/capture_controller.h"
#include "capture/screen_capturer.h"
#include "dateshift/window/date_shift_window_controller.h"
#include "editor/window/editor_window_controller.h"
#include "finder_extension/finder_integration.h"
#include "finder_extension/finder_integration_dialog.h"
#include "finder_extension/runtime_folder.h"
#include "finder_extension/selection_file.h"
#include "platform/capture_shortcuts.h"
#include "platform/gnome/gnome_custom_shortcuts.h"
#include "ui/application_windows.h"
#include "ui/main_menu_builder.h"
#include "ui/menu_at_pointer.h"
#include "ui/modal_alert.h"

#include <QApplication>
#include <QFileDialog>
#include <QSystemTrayIcon>
#include <QWidget>

#include <filesystem>
#include <system_error>

namespace quorvel {

DesktopEnvironment::DesktopEnvironment() {
    // The opener captures nothing, so it does not refer to this environment; it passes the image
    // and its scale straight to a new editor window.
    CaptureController::shared().setEditorOpener(
        [](const QImage& image, double scale) { EditorWindowController::open(image, scale); });
}

void DesktopEnvironment::installMainMenu() { MainMenuBuilder::install(EditorWindowController::toolMenuItems()); }

void DesktopEnvironment::showStatusItem(QSystemTrayIcon& item) { item.show(); }

// A wlroots compositor shows black beneath a full-screen window, clear or not: there the windows that
// carry the menu show what the displays showed.
void DesktopEnvironment::openStatusMenu(QMenu& menu) {
    // Every platform other than wlr opens the menu with no backdrop provider at all.
    if (PlatformLoader::platform() != PlatformKind::wlr) {
        openMenuAtPointer(menu);
        return;
    }
    // The provider grabs every display at the moment the menu opens; when that capture fails, the
    // outcome holds no list of shots and the provider returns an empty list.
    openMenuAtPointer(menu, [] {
        std::vector<MenuBackdrop> backdrops;
        auto outcome = ScreenCapturer::captureAllDisplays();
        if (auto* shots = std::get_if<std::vector<DisplayShot>>(&outcome)) {
            for (DisplayShot& shot : *shots) {
                // Each shot's image is moved into its backdrop rather than copied, since the shots
                // are not used again.
                backdrops.push_back({shot.screen, std::move(shot.image)});
            }
        }
        return backdrops;
    });
}

void DesktopEnvironment::startRegionCapture() { CaptureController::shared().startRegionCapture(); }

void DesktopEnvironment::startFullScreenCapture() { CaptureController::shared().startFullScreenCapture(); }

void DesktopEnvironment::startWindowCapture() { CaptureController::shared().startWindowCapture(); }

void DesktopEnvironment::startWindowPick() { CaptureController::shared().startWindowPick(); }

bool DesktopEnvironment::seesWindows() { return ScreenCapturer::seesWindows(); }

// Window capture counts as available when windows can be seen directly, or else when the desktop
// offers a window pick of its own.
bool DesktopEnvironment::capturesWindows() { return ScreenCapturer::seesWindows() || ScreenCapturer::offersWindowPick(); }

void DesktopEnvironment::startCountdown(int seconds, std::function<void()> capture) {
    CaptureCountdown::start(seconds, std::move(capture));
}

void DesktopEnvironment::warmUpCapture() { ScreenCapturer::warmUp(); }

void DesktopEnvironment::importPaths(const std::vector<std::string>& paths) {
    DateShiftWindowController::shared().importPaths(paths);
}

std::optional<std::vector<std::string>> DesktopEnvironment::takeSelection(const std::string& file) {
    const RuntimeFolder folder = chooseRuntimeFolder();
    // Without a runtime folder there is no place where a selection file could be, so the answer is
    // none rather than an empty list.
    return folder.path ? takeSelectionFile(*folder.path, file) : std::nullopt;
}

void DesktopEnvironment::showDateShiftWindow() { DateShiftWindowController::shared().showWindow(); }

bool DesktopEnvironment::anyWindowVisible() { return !visibleApplicationWindows().empty(); }

void DesktopEnvironment::openEditor(const QImage& image, double scale, const QString& suggestedName,
                                    const QString& fileName) {
    EditorWindowController::open(image, scale, suggestedName, fileName);
}

std::optional<QString> DesktopEnvironment::chooseImage() {
    const QString path = QFileDialog::getOpenFileName(
        nullptr, QString(), QString(),
        QStringLiteral("Images (*.png *.jpg *.jpeg *.tif *.tiff *.heic *.heif *.avif *.gif *.bmp *.webp)"));
    // An empty path is what the file dialog returns when it is cancelled, and it becomes none.
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

void DesktopEnvironment::beep() { QApplication::beep(); }

void DesktopEnvironment::showProblem(const QString& message, const QString& reason) {
    ModalAlert::run({message, reason, {QStringLiteral("OK")}});
}

bool DesktopEnvironment::fileManagerFound() { return FinderIntegration::forThisUser().anyFileManagerFound(); }

bool DesktopEnvironment::finderExtensionEnabled() { return FinderIntegration::forThisUser().isExtensionEnabled(); }

void DesktopEnvironment::showFinderManagement() { FinderIntegrationDialog::showManagementInterface(); }

bool DesktopEnvironment::askToEnableFinderMenu() {
    const int chosen = ModalAlert::run(
        {QStringLiteral("Turn on the file manager right-click menu"),
         QStringLiteral("Set up Quorvel once in File Manager Menus to add Change Date and Take Screenshot directly "
                        "to your file manager's right-click menu."),
         {QStringLiteral("Open File Manager Menus"), QStringLiteral("Later")},
         ModalAlert::Icon::question});
    // Index 0 is "Open File Manager Menus"; every other result counts as no.
    return chosen == 0;
}

HotKeyRoute DesktopEnvironment::hotKeyRoute() { return PlatformLoader::hotKeyRoute(); }

bool DesktopEnvironment::gnomeShortcutsAdded() {
    // True only when the list of this program's capture shortcuts missing from GNOME's settings is
    // empty, that is, when all of them are present.
    return GnomeCustomShortcuts().missing(gnomeCaptureShortcuts(thisProgramWord())).empty();
}

bool DesktopEnvironment::askToAddGnomeShortcuts() {
    const int chosen = ModalAlert::run(
        {QStringLiteral("Add Quorvel's keyboard shortcuts to GNOME"),
         QStringLiteral("GNOME lets no program take keys for itself. Quorvel can add three custom keyboard shortcuts "
                        "to GNOME's settings: Print Screen and Ctrl+Shift+Super+4 capture a region, "
                        "Ctrl+Shift+Super+3 the display under the pointer. Your own shortcuts stay as they are. "
                        "While GNOME's screenshot tool keeps Print Screen, free it under Settings › Keyboard › "
                        "Keyboard Shortcuts › Screenshots."),
         {QStringLiteral("Add Shortcuts"), QStringLiteral("Later")},
         ModalAlert::Icon::question});
    return chosen == 0;
}

bool DesktopEnvironment::addGnomeShortcuts() {
    const std::optional<std::string> failure = GnomeCustomShortcuts().add(gnomeCaptureShortcuts(thisProgramWord()));
    // The failure text is shown as the alert's reason, and false is returned only after the alert
    // has been dismissed.
    if (failure) {
        ModalAlert::run({QStringLiteral("The keyboard shortcuts could not be added"), QString::fromStdString(*failure),
                         {QStringLiteral("OK")}});
    }
    return !failure;
}

void DesktopEnvironment::showShortcutLines() { ShortcutLinesDialog::showForThisSession(); }

bool DesktopEnvironment::pathExists(const std::string& path) {
    // The error_code overload keeps a filesystem error, such as a denied permission, from
    // throwing; such a path counts as not existing.
    std::error_code error;
    return std::filesystem::exists(path, error);
}

// Each editor with unsaved annotations asks first; cancelling there keeps the program running.
void DesktopEnvironment::quit() {
    if (EditorWindowController::closeAll()) {
        QCoreApplication::quit();
    }
}

}  // namespace quorvel
