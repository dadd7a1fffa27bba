/*
 * Stands in for the application's environment in tests, so a test can drive the delegate and then
 * compare its ordered log of lines. RecordingEnvironment appends one line for each action it is
 * asked to take, and answers each question from a public field the test sets beforehand.
 * RecordingGrabber takes a reference to that same log, so hot-key grabs land among the
 * environment's lines in call order. The grabber keeps the press and answer handlers it is given,
 * and a test calls them to act as the desktop.
 */
#pragma once

#include "app/app_environment.h"
#include "platform/hot_key_grabber.h"

#include <QSettings>
#include <QTemporaryDir>

#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

namespace quorvel {

// Records every request the delegate makes, in order, as short lines: "importPaths a|b", "capture region".
class RecordingEnvironment : public AppEnvironment {
public:
    // The settings file lives in the temporary folder, which is declared above it and so exists
    // before this runs; moving that member below settingsFile would build the path from a folder
    // not yet made.
    RecordingEnvironment() : settingsFile(scratch.filePath("settings.ini"), QSettings::IniFormat) {}

    QTemporaryDir scratch;
    std::vector<std::string> log;
    bool fileManager = true;
    bool extensionEnabled = false;
    bool chooseOpenExtensions = false;
    bool windowVisible = false;
    HotKeyRoute route = HotKeyRoute::x11Grabs;
    bool windowsSeen = true;
    bool windowPickOffered = false;
    bool gnomeAdded = false;
    bool chooseAddShortcuts = false;
    std::set<std::string> existing;
    std::map<std::string, std::vector<std::string>> selections;
    std::optional<QString> chosenImage;
    QSettings settingsFile;

    struct OpenedImage {
        QSize size;
        double scale;
        QString name;
    };
    std::vector<OpenedImage> opened;

    void installMainMenu() override { log.push_back("mainMenu"); }
    void showStatusItem(QSystemTrayIcon&) override { log.push_back("statusItem"); }
    void openStatusMenu(QMenu&) override { log.push_back("statusMenu"); }
    void startRegionCapture() override { log.push_back("capture region"); }
    void startFullScreenCapture() override { log.push_back("capture fullScreen"); }
    void startWindowCapture() override { log.push_back("capture window"); }
    void startWindowPick() override { log.push_back("capture windowPick"); }
    bool seesWindows() override { return windowsSeen; }
    // A window pick counts as a way to capture windows, so this is true when windows are seen or
    // when only picking is offered.
    bool capturesWindows() override { return windowsSeen || windowPickOffered; }
    // Logs the countdown and then runs the capture at once, with no wait, so the capture's own
    // line comes right after "countdown N".
    void startCountdown(int seconds, std::function<void()> capture) override {
        std::string line = "countdown ";
        line += std::to_string(seconds);
        log.push_back(line);
        capture();
    }
    void warmUpCapture() override { log.push_back("warmUp"); }
    // Joins the paths with "|" after a single space: {"a", "b"} gives "importPaths a|b", and an
    // empty list gives "importPaths" alone.
    void importPaths(const std::vector<std::string>& paths) override {
        std::string line = "importPaths";
        for (std::size_t i = 0; i < paths.size(); ++i) {
            line += (i == 0 ? " " : "|") + paths[i];
        }
        log.push_back(line);
    }
    // Logs the request even for a file with no stored selection, which then gets nullopt.
    std::optional<std::vector<std::string>> takeSelection(const std::string& file) override {
        log.push_back("takeSelection " + file);
        const auto found = selections.find(file);
        return found == selections.end() ? std::nullopt : std::optional(found->second);
    }
    void showDateShiftWindow() override { log.push_back("showWindow"); }
    bool anyWindowVisible() override { return windowVisible; }
    void openEditor(const QImage& image, double scale, const QString& name, const QString& fileName) override {
        log.push_back("openEditor " + name.toStdString() + " " + fileName.toStdString());
        opened.push_back({image.size(), scale, name});
    }
    std::optional<QString> chooseImage() override {
        log.push_back("chooseImage");
        return chosenImage;
    }
    void beep() override { log.push_back("beep"); }
    void showProblem(const QString& message, const QString& reason) override {
        log.push_back("problem " + message.toStdString() + " | " + reason.toStdString());
    }
    bool fileManagerFound() override { return fileManager; }
    bool finderExtensionEnabled() override { return extensionEnabled; }
    void showFinderManagement() override { log.push_back("finderManagement"); }
    bool askToEnableFinderMenu() override {
        log.push_back("finderOffer");
        return chooseOpenExtensions;
    }
    HotKeyRoute hotKeyRoute() override { return route; }
    bool gnomeShortcutsAdded() override { return gnomeAdded; }
    bool askToAddGnomeShortcuts() override {
        log.push_back("gnomeOffer");
        return chooseAddShortcuts;
    }
    // Marks the shortcuts as added, so a later gnomeShortcutsAdded() returns true.
    bool addGnomeShortcuts() override {
        log.push_back("addGnomeShortcuts");
        gnomeAdded = true;
        return true;
    }
    void showShortcutLines() override { log.push_back("shortcutLines"); }
    // Only paths the test put into `existing` count as present.
    bool pathExists(const std::string& path) override { return existing.contains(path); }
    QSettings& settings() override { return settingsFile; }
    void quit() override { log.push_back("quit"); }
};

// Accepts every grab except those of the refused key codes, and logs them into the environment's log.
class RecordingGrabber : public HotKeyGrabber {
public:
    RecordingGrabber(std::vector<std::string>& log, std::set<std::uint32_t> refused = {})
        : log(log), refused(std::move(refused)) {}
    // Logs the identifier, not the key code, and ignores the second argument; the grab fails only
    // for a key code in `refused`.
    bool grab(std::uint32_t keyCode, std::uint32_t, std::uint32_t identifier) override {
        log.push_back("hotKey " + std::to_string(identifier));
        return !refused.contains(keyCode);
    }
    void setPressHandler(std::function<void(std::uint32_t)> handler) override { press = std::move(handler); }
    void setAnswerHandler(std::function<void(const DesktopShortcutAnswer&)> handler) override {
        answer = std::move(handler);
    }
    void openShortcutSettings() override { log.push_back("shortcutSettings"); }

    // Kept so that a test can call them to act as a key press or a desktop answer.
    std::function<void(std::uint32_t)> press;
    std::function<void(const DesktopShortcutAnswer&)> answer;

private:
    // Points at the environment's log, so the environment must live longer than the grabber.
    std::vector<std::string>& log;
    std::set<std::uint32_t> refused;
};

}  // namespace quorvel
