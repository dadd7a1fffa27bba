/*
 * Declares the environment that the running program hands to the application delegate, with one
 * override for each question or action the delegate may put to the desktop. Apart from the user's
 * settings, which live in the object itself, every method is carried out through the program's
 * shared controllers.
 */
#pragma once

#include "app/app_environment.h"

#include <QSettings>

namespace quorvel {

// The application delegate's environment in the running program: the capture controller, the Date Shift
// window, the editor, the file-manager integration and the desktop.
class DesktopEnvironment : public AppEnvironment {
public:
    // Captures opened in the editor go to the editor window.
    DesktopEnvironment();

    void installMainMenu() override;
    void showStatusItem(QSystemTrayIcon& item) override;
    void openStatusMenu(QMenu& menu) override;
    void startRegionCapture() override;
    void startFullScreenCapture() override;
    void startWindowCapture() override;
    void startWindowPick() override;
    // Tells whether windows can be seen directly; capturesWindows also counts a window pick that
    // the desktop offers.
    bool seesWindows() override;
    bool capturesWindows() override;
    void startCountdown(int seconds, std::function<void()> capture) override;
    void warmUpCapture() override;
    void importPaths(const std::vector<std::string>& paths) override;
    std::optional<std::vector<std::string>> takeSelection(const std::string& file) override;
    void showDateShiftWindow() override;
    bool anyWindowVisible() override;
    void openEditor(const QImage& image, double scale, const QString& suggestedName, const QString& fileName) override;
    std::optional<QString> chooseImage() override;
    void beep() override;
    void showProblem(const QString& message, const QString& reason) override;
    bool fileManagerFound() override;
    bool finderExtensionEnabled() override;
    void showFinderManagement() override;
    bool askToEnableFinderMenu() override;
    HotKeyRoute hotKeyRoute() override;
    bool gnomeShortcutsAdded() override;
    bool askToAddGnomeShortcuts() override;
    bool addGnomeShortcuts() override;
    void showShortcutLines() override;
    bool pathExists(const std::string& path) override;
    // Every caller gets the same QSettings object, so reads and writes all go through one store.
    QSettings& settings() override { return userSettings; }
    void quit() override;

private:
    // Stored under organisation and application names that are both "Quorvel"; it lives only as
    // long as the environment, and so does the reference returned by settings().
    QSettings userSettings{QStringLiteral("Quorvel"), QStringLiteral("Quorvel")};
};

}  // namespace quorvel
