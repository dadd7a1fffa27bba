#pragma once

#include "app/background_image_load.h"
#include "app/handover_frame.h"
#include "app/launch_arguments.h"
#include "platform/hot_key_manager.h"
#include "ui/menu_responder.h"

#include <QObject>

#include <functional>
#include <memory>
#include <string>
#include <vector>

class QAction;
class QMenu;
class QSystemTrayIcon;

namespace quorvel {

class AppEnvironment;
class ImageOpenings;
struct RefusedPath;

inline constexpr char didOfferFinderMenuKey[] = "didOfferFinderRightClickMenu";
inline constexpr char captureDelayKey[] = "captureDelaySeconds";
inline constexpr char didOfferGnomeShortcutsKey[] = "didOfferGnomeKeyboardShortcuts";

// The application mode: turns the process into a tray utility at launch, answers requests from outside
// (URLs, opened files, later starts of the program) and the status menu's rows, and ends the main
// menu's responder chain with New Capture, Open Image, Date Shift and Quit.
class AppDelegate : public QObject, public MenuResponder {
public:
    AppDelegate(AppEnvironment& environment, std::unique_ptr<HotKeyGrabber> grabber = PlatformLoader::loadHotKeyGrabber());
    ~AppDelegate() override;

    // The launch sequence. `arguments` exclude the program path; relative paths are taken from
    // `workingDirectory`.
    void applicationDidFinishLaunching(const std::vector<std::string>& arguments, const std::string& workingDirectory);
    // URLs of the application's scheme and file URLs, opened with the application.
    void handleIncomingURLs(const std::vector<std::string>& urls);
    // A later start of the program: its arguments as at launch, its URLs, or with neither a reopen.
    void handleHandover(const Handover& handover);
    // The application was started again: shows the Date Shift window unless some window is visible.
    bool applicationShouldHandleReopen();

    // Reads the image on a thread of its own and opens it in an editor once decoded; a failure beeps and
    // says why.
    void openInEditor(const QString& path);

    // The status menu's rows.
    void captureRegion();
    void captureFullScreen();
    // From the tray, where the pointer is away from the window: the user clicks the window to take.
    void captureWindow();
    // After the delay the user chose in the status menu.
    void captureRegionLater();
    void captureFullScreenLater();
    void captureWindowLater();
    void openImage();
    void openDateShift();
    void manageFinderMenu();
    // On GNOME: adds the capture shortcuts to the user's custom keyboard shortcuts.
    void addGnomeShortcuts();
    void quit();

    bool respondsTo(MenuAction action) const override;
    void perform(MenuAction action, int tag) override;

    HotKeyManager& hotKeys() { return keys; }
    QSystemTrayIcon* statusItem() const { return item.get(); }

private:
    void setupStatusItem();
    void addShortcutRow(QMenu& menu);
    void showDesktopAnswer(const DesktopShortcutAnswer& answer);
    // `desktopAnswer`: what a desktop that binds the keys itself settled, none before it answered.
    void showCaptureKeys(const DesktopShortcutAnswer& desktopAnswer);
    // Queues `offer` unless the setting says it was made before, and records that it now was.
    void offerOnce(const char* settingKey, std::function<void()> offer);
    void offerFinderMenuSetupIfNeeded();
    void offerGnomeShortcutsIfNeeded();
    // "--open" and path arguments; returns what was read, URLs included.
    LaunchArguments handleArguments(const std::vector<std::string>& arguments, const std::string& workingDirectory);
    void importAndShow(const std::vector<std::string>& paths);
    void refuse(const RefusedPath& refused);
    // Beeps at once and shows the problem once the current work is done.
    void reportProblem(QString message, QString reason);
    void showOpenedImage(const QString& path, BackgroundImageLoad::Result loaded);
    void hotKeyPressed(HotKeyID id);
    void startCapture(CaptureRequest request, std::optional<int> delaySeconds = std::nullopt);
    int chosenCaptureDelay();
    void addDelayedCaptureRows(QMenu& menu);

    AppEnvironment& environment;
    HotKeyManager keys;
    std::unique_ptr<QMenu> statusMenu;
    std::unique_ptr<QSystemTrayIcon> item;
    // Rewritten when the desktop answers or the shortcuts are added.
    QAction* shortcutRow = nullptr;
    QAction* captureRegionRow = nullptr;
    QAction* captureFullScreenRow = nullptr;
    // None where no window can be captured.
    QAction* captureWindowRow = nullptr;
    // Last, so that no decoded image arrives while the rest goes.
    std::unique_ptr<ImageOpenings> openings;
};

}  // namespace quorvel
