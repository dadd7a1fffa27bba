#include "app/desktop_environment.h"

#include "app/main_menu_builder.h"
#include "capture/controller/capture_controller.h"
#include "capture/modal_alert.h"
#include "capture/screen_capturer.h"
#include "dateshift/window/date_shift_window_controller.h"
#include "editor/window/editor_window_controller.h"
#include "finder_extension/finder_integration.h"
#include "finder_extension/finder_integration_dialog.h"
#include "finder_extension/runtime_folder.h"
#include "finder_extension/selection_file.h"

#include <QApplication>
#include <QFileDialog>
#include <QSystemTrayIcon>
#include <QWidget>

#include <filesystem>
#include <system_error>

namespace quorvel {

void DesktopEnvironment::installMainMenu() { MainMenuBuilder::install(); }

void DesktopEnvironment::showStatusItem(QSystemTrayIcon& item) { item.show(); }

void DesktopEnvironment::startRegionCapture() { CaptureController::shared().startRegionCapture(); }

void DesktopEnvironment::startFullScreenCapture() { CaptureController::shared().startFullScreenCapture(); }

void DesktopEnvironment::warmUpCapture() { ScreenCapturer::warmUp(); }

void DesktopEnvironment::presentTranslocationAlert() { ScreenCapturer::presentTranslocationAlert(); }

void DesktopEnvironment::importPaths(const std::vector<std::string>& paths) {
    DateShiftWindowController::shared().importPaths(paths);
}

std::optional<std::vector<std::string>> DesktopEnvironment::takeSelection(const std::string& file) {
    const RuntimeFolder folder = chooseRuntimeFolder();
    return folder.path ? takeSelectionFile(*folder.path, file) : std::nullopt;
}

void DesktopEnvironment::showDateShiftWindow() { DateShiftWindowController::shared().showWindow(); }

bool DesktopEnvironment::anyWindowVisible() {
    for (const QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        // On X11 the tray icon is a top-level window of its own, embedded by the tray host; it is no
        // window of the application's.
        if (widget->objectName() == QLatin1String("QSystemTrayIconSys")) {
            continue;
        }
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
            return true;
        }
    }
    return false;
}

void DesktopEnvironment::openEditor(const QImage& image, double scale, const QString& suggestedName) {
    EditorWindowController::open(image, scale, suggestedName);
}

std::optional<QString> DesktopEnvironment::chooseImage() {
    const QString path = QFileDialog::getOpenFileName(
        nullptr, QString(), QString(), QStringLiteral("Images (*.png *.jpg *.jpeg *.tif *.tiff *.heic *.heif *.gif *.bmp)"));
    return path.isEmpty() ? std::nullopt : std::optional(path);
}

void DesktopEnvironment::beep() { QApplication::beep(); }

bool DesktopEnvironment::finderExtensionEnabled() { return FinderIntegration::forThisUser().isExtensionEnabled(); }

void DesktopEnvironment::showFinderManagement() { FinderIntegrationDialog::showManagementInterface(); }

bool DesktopEnvironment::askToEnableFinderMenu() {
    const int chosen = ModalAlert::run(
        {QStringLiteral("Turn on the Finder right-click menu"),
         QStringLiteral("Enable Quorvel once in Extensions to add Change Date and Take Screenshot directly to "
                        "Finder's right-click menu."),
         {QStringLiteral("Open Extensions"), QStringLiteral("Later")}});
    return chosen == 0;
}

QString DesktopEnvironment::executablePath() { return QCoreApplication::applicationFilePath(); }

bool DesktopEnvironment::pathExists(const std::string& path) {
    std::error_code error;
    return std::filesystem::exists(path, error);
}

void DesktopEnvironment::quit() { QCoreApplication::quit(); }

}  // namespace quorvel
