#pragma once

#include "platform/platform_loader.h"

#include <QImage>
#include <QString>

#include <functional>
#include <optional>
#include <string>
#include <vector>

class QMenu;
class QSettings;
class QSystemTrayIcon;

namespace quorvel {

// Everything the application delegate asks of the rest of the program and of the desktop. The program
// uses the desktop's implementation (desktop_environment.h); tests put in recording ones.
class AppEnvironment {
public:
    virtual ~AppEnvironment() = default;

    virtual void installMainMenu() = 0;
    virtual void showStatusItem(QSystemTrayIcon& item) = 0;
    // Opens the status item's menu at the pointer, for a click the tray host leaves to the program.
    virtual void openStatusMenu(QMenu& menu) = 0;

    virtual void startRegionCapture() = 0;
    virtual void startFullScreenCapture() = 0;
    // The window under the pointer now; and a capture in which the user clicks the window to take.
    virtual void startWindowCapture() = 0;
    virtual void startWindowPick() = 0;
    // Whether this session lets the program see other programs' windows, which the window under the
    // pointer needs; and whether a window can be captured at all, perhaps by the desktop's own dialog.
    virtual bool seesWindows() = 0;
    virtual bool capturesWindows() = 0;
    // Counts `seconds` down where the user can see it, then runs `capture`.
    virtual void startCountdown(int seconds, std::function<void()> capture) = 0;
    // Runs inside a task queued on the main thread at launch.
    virtual void warmUpCapture() = 0;

    virtual void importPaths(const std::vector<std::string>& paths) = 0;
    // The paths of a selection file named in a URL, which is removed; none when it is not one of ours.
    virtual std::optional<std::vector<std::string>> takeSelection(const std::string& file) = 0;
    virtual void showDateShiftWindow() = 0;
    // Whether any window of the application is on screen.
    virtual bool anyWindowVisible() = 0;

    // Opens the image of the file named `fileName` in a new editor window.
    virtual void openEditor(const QImage& image, double scale, const QString& suggestedName,
                            const QString& fileName) = 0;
    // The user's choice of one image file; none when the dialog was cancelled.
    virtual std::optional<QString> chooseImage() = 0;
    virtual void beep() = 0;
    // Tells the user that something they asked for could not be done: `message` says what, `reason` why.
    virtual void showProblem(const QString& message, const QString& reason) = 0;

    // Whether a file manager the menus can go to is installed.
    virtual bool fileManagerFound() = 0;
    virtual bool finderExtensionEnabled() = 0;
    virtual void showFinderManagement() = 0;
    // Brings the application forward and asks whether to turn on the file-manager menu; true for
    // "Open File Manager Menus".
    virtual bool askToEnableFinderMenu() = 0;

    // How global hot keys reach the program in this session.
    virtual HotKeyRoute hotKeyRoute() = 0;
    // On GNOME: whether the capture shortcuts are among the user's custom keyboard shortcuts.
    virtual bool gnomeShortcutsAdded() = 0;
    // Brings the application forward and asks whether to add them; true for "Add Shortcuts".
    virtual bool askToAddGnomeShortcuts() = 0;
    // Adds them; false once the user has been told why that failed.
    virtual bool addGnomeShortcuts() = 0;
    // Shows the lines to add to the compositor's configuration, ready to copy.
    virtual void showShortcutLines() = 0;

    virtual bool pathExists(const std::string& path) = 0;
    virtual QSettings& settings() = 0;
    virtual void quit() = 0;
};

}  // namespace quorvel
