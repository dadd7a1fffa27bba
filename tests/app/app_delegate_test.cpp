/*
 * Drives AppDelegate against a recording environment and grabber, checking the log of what it
 * asked for during launch, after queued tasks run, on handover of a later command line, on hot-key
 * presses and from the tray menu's rows. The environment's flags stand for the desktop's state and
 * the user's answers to offers. Its settings file persists between launches within one test, which
 * is how the once-only offers are checked. Image opening runs on a thread, so those tests wait on
 * the log with a long timeout rather than a single event pass.
 */
#include "../support/large_png.h"
#include "../support/thread_names.h"
#include "app/app_delegate.h"
#include "app/background_image_load.h"
#include "app/image_for_editor.h"
#include "editor/available_memory.h"
#include "recording_environment.h"

#include <QApplication>
#include <QMenu>
#include <QProgressDialog>
#include <QPushButton>
#include <QSystemTrayIcon>
#include <QTest>

#include <unistd.h>

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvel {
namespace {

using Log = std::vector<std::string>;

// A generous bound for waits on the decoding thread; qWaitFor returns as soon as its condition
// holds, so the bound only costs time on failure.
constexpr int patienceMs = 60000;

class AppDelegateTest : public ::testing::Test {
protected:
    std::unique_ptr<AppDelegate> launch(const std::vector<std::string>& arguments = {},
                                        std::set<std::uint32_t> refusedKeys = {}) {
        // The delegate takes ownership of the grabber; the raw pointer kept here lets tests press
        // keys and feed portal answers through it while the delegate lives.
        auto grabber = std::make_unique<RecordingGrabber>(env.log, std::move(refusedKeys));
        grabbers = grabber.get();
        auto delegate = std::make_unique<AppDelegate>(env, std::move(grabber));
        delegate->applicationDidFinishLaunching(arguments, "/home/user");
        return delegate;
    }

    // What happened during launch, then what the queued tasks did.
    std::pair<Log, Log> launchAndSettle(const std::vector<std::string>& arguments = {}) {
        // The new delegate is built before the previous one is destroyed, and the log is not
        // cleared first, so the first half also holds whatever was logged before the call; repeat
        // launches therefore compare only the settled half or the tail.
        delegate = launch(arguments);
        Log during = env.log;
        env.log.clear();
        // One pass runs the tasks launch queued; work on other threads needs a qWaitFor instead.
        QCoreApplication::processEvents();
        return {during, env.log};
    }

    RecordingEnvironment env;
    RecordingGrabber* grabbers = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrderAndQueuesTheAlertsAfterIt) {
    env.existing = {"/tmp/b"};
    // The unknown option and the missing path leave no trace: only the existing file is imported,
    // and the window is shown after it, still within launch.
    const auto [during, queued] = launchAndSettle({"-x", "/tmp/b", "/missing"});
    EXPECT_EQ(during, (Log{"mainMenu", "hotKey 1", "hotKey 1", "hotKey 2", "hotKey 3", "hotKey 4", "statusItem",
                           "importPaths /tmp/b", "showWindow"}));
    // The offer and the warm-up wait for the event loop, so they land in the second half.
    EXPECT_EQ(queued, (Log{"finderOffer", "warmUp"}));
}

// Date Shift's next Apply shifts every file listed: an image opened in the editor, or a word after
// "--capture" or "--delay" that happens to name a file, must never be among them.
TEST_F(AppDelegateTest, TheOperandsOfOpenCaptureAndDelayNeverReachDateShift) {
    QImage red(40, 20, QImage::Format_ARGB32);
    red.fill(Qt::red);
    const QString picture = env.scratch.filePath("a.png");
    ASSERT_TRUE(red.save(picture));
    const std::string image = picture.toStdString();
    env.existing = {image, "/home/user/region", "/home/user/5", "/home/user/b.png"};
    // Marking the finder offer as made keeps its alert out of the log the loop inspects.
    env.settingsFile.setValue(didOfferFinderMenuKey, true);
    const std::vector<std::string> line = {"--open", image, "--capture", "region", "--delay", "5", "--open", "b.png"};
    // The same delegate serves both passes: the first start, then a handover of the same line to
    // it.
    for (const bool handedOver : {false, true}) {
        SCOPED_TRACE(handedOver ? "handed over" : "first start");
        if (handedOver) {
            env.log.clear();
            delegate->handleHandover({"/home/user", line});
        } else {
            launchAndSettle(line);
        }
        // Opening decodes on a thread; the log names the file by its name without the last
        // extension, then by its full name.
        ASSERT_TRUE(QTest::qWaitFor([&] { return std::ranges::count(env.log, std::string("openEditor a a.png")) == 1; },
                                    patienceMs));
        // Drains queued tasks so the counts below see every countdown and capture the line
        // started.
        QCoreApplication::processEvents();
        EXPECT_EQ(std::ranges::count(env.log, std::string("countdown 5")), 1);
        EXPECT_EQ(std::ranges::count(env.log, std::string("capture region")), 1);
        for (const std::string& entry : env.log) {
            EXPECT_FALSE(entry.starts_with("importPaths") || entry == "showWindow") << entry;
        }
    }
}

TEST_F(AppDelegateTest, FinderOfferIsMadeOnceAndNeverWhileTheExtensionIsOnOrNoFileManagerIsInstalled) {
    // Extension on, or no file manager: nothing shown, nothing written, so a later launch still offers.
    env.extensionEnabled = true;
    EXPECT_EQ(launchAndSettle().second, Log{"warmUp"});
    env.extensionEnabled = false;
    env.fileManager = false;
    EXPECT_EQ(launchAndSettle().second, Log{"warmUp"});
    EXPECT_FALSE(env.settingsFile.contains(didOfferFinderMenuKey));
    env.fileManager = true;

    // With the user accepting the offer, the management step follows it and the key is recorded,
    // so the launch after it makes no offer.
    env.chooseOpenExtensions = true;
    EXPECT_EQ(launchAndSettle().second, (Log{"finderOffer", "finderManagement", "warmUp"}));
    EXPECT_TRUE(env.settingsFile.value(didOfferFinderMenuKey).toBool());

    EXPECT_EQ(launchAndSettle().second, Log{"warmUp"});
}

TEST_F(AppDelegateTest, ReopenShowsDateShiftOnlyWithoutAVisibleWindow) {
    delegate = launch();
    env.log.clear();
    // The first call, with no window visible, logs the only showWindow; the second, with one
    // visible, returns true but logs nothing.
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    env.windowVisible = true;
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(env.log, Log{"showWindow"});
}

TEST_F(AppDelegateTest, HandoverFollowsTheLaunchRulesTheUrlsAndReopen) {
    env.existing = {"/elsewhere/x.txt"};
    delegate = launch();
    env.log.clear();
    // Relative operands resolve against the handover's directory; the lone option and a bare
    // --open add nothing, an empty line shows the window, and screen maps to a full-screen
    // capture.
    delegate->handleHandover({"/elsewhere", {"x.txt", "quorvel://take-screenshot", "--lonely"}});
    delegate->handleHandover({"/elsewhere", {}});
    delegate->handleHandover({"/elsewhere", {"--open"}});
    delegate->handleHandover({"/elsewhere", {"--capture", "screen"}});
    delegate->handleHandover({"/elsewhere", {"--capture", "region"}});
    delegate->handleHandover({"/elsewhere", {"--capture", "window"}});
    EXPECT_EQ(env.log, (Log{"importPaths /elsewhere/x.txt", "showWindow", "capture region", "showWindow",
                            "capture fullScreen", "capture region", "capture window"}));
}

// The offers' modal alerts would take the input of a capture's overlay: such a launch leaves them to a
// later one, and records none as made.
TEST_F(AppDelegateTest, UrlsOrACaptureOnTheFirstCommandLineAreHandledAfterLaunchWithoutOffers) {
    // The GNOME route makes the second offer eligible, so the final plain launch shows both
    // offers.
    env.route = HotKeyRoute::gnomeCustomShortcuts;
    const struct {
        std::vector<std::string> arguments;
        Log queued;
    } cases[] = {
        {{"quorvel://change-date?path=%2Fa"}, {"warmUp", "importPaths /a", "showWindow"}},
        {{"quorvel://take-screenshot"}, {"warmUp", "capture region"}},
        {{"--capture", "screen"}, {"warmUp", "capture fullScreen"}},
    };
    for (const auto& [arguments, queued] : cases) {
        SCOPED_TRACE(arguments.front());
        // Launch ends at the status item, and the URL or capture runs only after warm-up, unlike
        // the plain paths imported during launch in the first test.
        const auto [during, settled] = launchAndSettle(arguments);
        EXPECT_EQ(during.back(), "statusItem");
        EXPECT_EQ(settled, queued);
        EXPECT_FALSE(env.settingsFile.contains(didOfferFinderMenuKey));
        EXPECT_FALSE(env.settingsFile.contains(didOfferGnomeShortcutsKey));
    }
    // None of the three launches wrote either key, so this one still makes both offers.
    EXPECT_EQ(launchAndSettle().second, (Log{"finderOffer", "gnomeOffer", "warmUp"}));
}

TEST_F(AppDelegateTest, HotKeysAndMenuCommandsStartTheirCaptures) {
    launchAndSettle();
    env.log.clear();
    // Ids 1 and 2 both capture a region, 3 the full screen and 4 a window; 0 and 5, which launch
    // never registers, add nothing to the log.
    for (const std::uint32_t id : {1u, 2u, 3u, 0u, 4u, 5u}) {
        grabbers->press(id);
    }
    QCoreApplication::processEvents();
    // Each of these commands maps to one log entry: newCapture to a region capture, openImage to
    // chooseImage, newDateShift to showWindow and terminate to quit.
    for (const MenuAction action : {MenuAction::newCapture, MenuAction::openImage, MenuAction::newDateShift,
                                    MenuAction::terminate}) {
        EXPECT_TRUE(delegate->respondsTo(action));
        delegate->perform(action, 0);
    }
    EXPECT_FALSE(delegate->respondsTo(MenuAction::copy));
    EXPECT_EQ(env.log, (Log{"capture region", "capture region", "capture fullScreen", "capture window",
                            "capture region", "chooseImage", "showWindow", "quit"}));
}

TEST_F(AppDelegateTest, DelayedCapturesCountDownFirstAndKeepTheChosenDelay) {
    // Marked as made so the queued log holds only the warm-up and the delayed capture.
    env.settingsFile.setValue(didOfferFinderMenuKey, true);
    const auto [during, queued] = launchAndSettle({"--capture", "region", "--delay", "7"});
    EXPECT_EQ(queued, (Log{"warmUp", "countdown 7", "capture region"}));

    // Looks a row up by its exact title and gives null when none matches, since titles change with
    // the chosen delay.
    const auto row = [this](const QString& text) {
        const QList<QAction*> rows = delegate->statusItem()->contextMenu()->actions();
        const auto found = std::ranges::find(rows, text, &QAction::text);
        return found != rows.end() ? *found : nullptr;
    };
    QAction* delays = row(QStringLiteral("Capture Delay"));
    ASSERT_NE(delays, nullptr);
    // The third entry of the delay submenu is the ten-second one; choosing it retitles the delayed
    // rows.
    QAction* tenSeconds = delays->menu()->actions().at(2);
    EXPECT_EQ(tenSeconds->text(), QStringLiteral("10 Seconds"));
    tenSeconds->trigger();
    ASSERT_NE(row(QStringLiteral("Capture Full Screen in 10 Seconds")), nullptr);
    ASSERT_NE(row(QStringLiteral("Capture Window in 10 Seconds")), nullptr);
    env.log.clear();
    row(QStringLiteral("Capture Full Screen in 10 Seconds"))->trigger();
    row(QStringLiteral("Capture Window in 10 Seconds"))->trigger();
    // A command-line delay applies to that capture only: the stored delay stays at the ten seconds
    // chosen from the menu.
    delegate->handleHandover({"/home/u", {"--capture", "screen", "--delay", "2"}});
    EXPECT_EQ(env.log, (Log{"countdown 10", "capture fullScreen", "countdown 10", "capture window", "countdown 2",
                            "capture fullScreen"}));
    EXPECT_EQ(env.settingsFile.value(captureDelayKey).toInt(), 10);
}

struct Row {
    QString text;
    bool enabled;
};

// Separators become an em dash so the expected lists can mark them as rows.
std::vector<Row> rowsOf(const AppDelegate& delegate) {
    std::vector<Row> rows;
    for (QAction* action : delegate.statusItem()->contextMenu()->actions()) {
        rows.push_back({action->isSeparator() ? QStringLiteral("—") : action->text(), action->isEnabled()});
    }
    return rows;
}

// Keys follow a row's title after a tab, in the menu's column of keys.
TEST_F(AppDelegateTest, StatusMenuShowsItsRowsWithTheStateAtLaunch) {
    struct Case {
        bool fileManager;
        bool extensionOn;
        std::set<std::uint32_t> refusedKeys;
        std::vector<QString> expected;
    };
    const QString delayed[] = {"Capture Region in 3 Seconds", "Capture Full Screen in 3 Seconds",
                               "Capture Window in 3 Seconds", "Capture Delay", "Open Image in Editor…", "—",
                               "Date Shift…", "—"};
    // Three capture rows, the fixed delayed block, the file-manager rows if any, then the shortcut
    // row, a separator and Quit: sixteen rows with a file manager, fourteen without.
    const auto rows = [&](QString region, std::vector<QString> fileManagerRows, QString shortcut) {
        std::vector<QString> all = {region, "Capture Full Screen\tCtrl+Shift+Super+3",
                                    "Capture Window\tCtrl+Shift+Super+5"};
        all.insert(all.end(), std::begin(delayed), std::end(delayed));
        all.insert(all.end(), fileManagerRows.begin(), fileManagerRows.end());
        all.insert(all.end(), {shortcut, "—", "Quit Quorvel"});
        return all;
    };
    // Refusing Print Screen moves the region key to Ctrl+Shift+Super+4 and names Print as taken;
    // with the extension on, the file-manager row offers Manage; without a file manager, that row
    // and its separator are gone.
    const Case cases[] = {
        {true, false, {HotKeyCode::print},
         rows("Capture Region…\tCtrl+Shift+Super+4", {"Enable File Manager Right-Click Menu…", "—"},
              "Shortcut: Ctrl+Shift+Super+4  ·  Print Screen is taken by another app")},
        {true, true, {},
         rows("Capture Region…\tPrint Screen", {"Manage File Manager Menus…", "—"},
              "Shortcut: Print Screen  ·  Ctrl+Shift+Super+4")},
        {false, false, {}, rows("Capture Region…\tPrint Screen", {}, "Shortcut: Print Screen  ·  Ctrl+Shift+Super+4")},
    };
    for (const Case& c : cases) {
        env.fileManager = c.fileManager;
        env.extensionEnabled = c.extensionOn;
        delegate = launch({}, c.refusedKeys);
        const std::vector<Row> shown = rowsOf(*delegate);
        ASSERT_EQ(shown.size(), c.expected.size());
        for (std::size_t i = 0; i < shown.size(); ++i) {
            EXPECT_EQ(shown[i].text, c.expected[i]) << i;
            // Separators count as enabled here; only the shortcut row, which only informs, is
            // disabled.
            EXPECT_EQ(shown[i].enabled, !shown[i].text.startsWith("Shortcut: ")) << i;
        }
        // Quit carries no key binding of its own.
        EXPECT_TRUE(delegate->statusItem()->contextMenu()->actions().back()->shortcut().isEmpty());
    }
}

TEST_F(AppDelegateTest, GnomeShortcutsAreOfferedOnceOnGnomeAndOnlyWhileTheyAreMissing) {
    env.settingsFile.setValue(didOfferFinderMenuKey, true);
    env.route = HotKeyRoute::gnomeCustomShortcuts;
    // The shortcuts are already present: no offer is made, and the key stays unwritten so that a
    // later launch may still offer.
    env.gnomeAdded = true;
    EXPECT_EQ(launchAndSettle().second, Log{"warmUp"});
    EXPECT_FALSE(env.settingsFile.contains(didOfferGnomeShortcutsKey));

    env.gnomeAdded = false;
    env.chooseAddShortcuts = true;
    EXPECT_EQ(launchAndSettle().second, (Log{"gnomeOffer", "addGnomeShortcuts", "warmUp"}));
    EXPECT_TRUE(env.settingsFile.value(didOfferGnomeShortcutsKey).toBool());
    // Added after the menu was built: its rows say so now, the capture rows with the keys GNOME has.
    const QList<QAction*> rows = delegate->statusItem()->contextMenu()->actions();
    // Index 13 is the shortcut row when the file-manager rows are present: three capture rows,
    // eight delayed and editor rows and two file-manager rows come before it.
    EXPECT_EQ(rows[13]->text(), "Shortcut: Print Screen  ·  Ctrl+Shift+Super+4 (GNOME keyboard shortcuts)");
    EXPECT_FALSE(rows[13]->isEnabled());
    EXPECT_EQ(rows[0]->text(), "Capture Region…\tPrint Screen");
    EXPECT_EQ(rows[1]->text(), "Capture Full Screen\tCtrl+Shift+Super+3");
    // On this route the window row shows no key.
    EXPECT_EQ(rows[2]->text(), "Capture Window");

    env.gnomeAdded = false;
    // The key written above stops a second offer even though the shortcuts are missing again.
    EXPECT_EQ(launchAndSettle().second, Log{"warmUp"});
}

TEST_F(AppDelegateTest, TheShortcutRowTellsWhatTheSessionsRouteGives) {
    struct Case {
        HotKeyRoute route;
        QString text;
        // What choosing the row does; empty for a row that only informs.
        Log chosen;
    };
    const Case cases[] = {
        {HotKeyRoute::x11Grabs, "Shortcut: Print Screen  ·  Ctrl+Shift+Super+4", {}},
        {HotKeyRoute::globalShortcutsPortal, "Shortcuts: waiting for the desktop to confirm them", {}},
        {HotKeyRoute::gnomeCustomShortcuts, "Add Shortcuts to GNOME Keyboard Settings", {"addGnomeShortcuts"}},
        {HotKeyRoute::compositorConfig, "Shortcuts: Lines for Your Compositor's Configuration…", {"shortcutLines"}},
        {HotKeyRoute::none, "Shortcuts: none in this session", {}},
    };
    // Keeps both offers out of the launches in the loop.
    env.settingsFile.setValue(didOfferFinderMenuKey, true);
    env.settingsFile.setValue(didOfferGnomeShortcutsKey, true);
    for (const Case& c : cases) {
        env.route = c.route;
        env.gnomeAdded = false;
        delegate = launch();
        QAction* row = delegate->statusItem()->contextMenu()->actions()[13];
        EXPECT_EQ(row->text(), c.text);
        // Only grabs of its own give the program keys before anything else is settled.
        EXPECT_EQ(delegate->statusItem()->contextMenu()->actions()[1]->text(),
                  c.route == HotKeyRoute::x11Grabs ? "Capture Full Screen\tCtrl+Shift+Super+3" : "Capture Full Screen");
        // A row is enabled exactly when choosing it does something, so the rows that only inform
        // are disabled.
        EXPECT_EQ(row->isEnabled(), !c.chosen.empty()) << row->text().toStdString();
        env.log.clear();
        row->trigger();
        EXPECT_EQ(env.log, c.chosen) << row->text().toStdString();
    }
}

TEST_F(AppDelegateTest, TheShortcutRowAndTheCaptureRowsFollowThePortalsAnswer) {
    env.route = HotKeyRoute::globalShortcutsPortal;
    delegate = launch();
    QAction* row = delegate->statusItem()->contextMenu()->actions()[13];
    QAction* regionRow = delegate->statusItem()->contextMenu()->actions()[0];
    using Bound = std::map<std::uint32_t, DesktopShortcut>;
    struct Case {
        DesktopShortcutAnswer answer;
        QString text;
        // What choosing the row does; nothing when it only informs.
        Log chosen;
        QString region = "Capture Region…";
    };
    // A shortcut here holds its trigger text, whether it works, and the name of a program that
    // holds it; working ones have no holder.
    const auto working = [](const char* trigger) { return DesktopShortcut{trigger, true, ""}; };
    const DesktopShortcut unassigned{"", false, ""};
    const DesktopShortcut printTaken{"Print Screen", false, "Spectacle"};
    // The answers are fed one after another to the same delegate, each replacing the last; the
    // region row takes its key from id 1, else from id 2.
    const Case cases[] = {
        {DesktopShortcuts{
             Bound{{1, working("Print")}, {2, working("Meta+Ctrl+Shift+4")}, {3, working("Meta+Ctrl+Shift+3")}}, false},
         "Shortcut: Print  ·  Meta+Ctrl+Shift+4",
         {},
         "Capture Region…\tPrint"},
        {DesktopShortcuts{Bound{{1, unassigned}, {2, working("Meta+F4")}}, false},
         "Shortcut: Meta+F4",
         {},
         "Capture Region…\tMeta+F4"},
        // A key another program holds is named as taken, never as working.
        {DesktopShortcuts{Bound{{1, printTaken}, {2, working("Ctrl+Shift+Super+4")}}, true},
         "Shortcut: Ctrl+Shift+Super+4  ·  Print Screen is taken by Spectacle",
         {},
         "Capture Region…\tCtrl+Shift+Super+4"},
        {DesktopShortcuts{Bound{{1, printTaken}, {2, {"Ctrl+Shift+Super+4", false, ""}}}, true},
         "Shortcuts: none active  ·  Open Shortcut Settings…",
         {"shortcutSettings"}},
        {DesktopShortcuts{Bound{{1, unassigned}, {3, working("Meta+3")}}, false},
         "Shortcuts: none assigned in the desktop's settings",
         {}},
        {std::nullopt, "Shortcuts: not allowed by the desktop", {}},
    };
    for (const Case& c : cases) {
        // In the fifth case id 3 works, yet the row says none are assigned: as the first case also
        // shows, the row speaks only of ids 1 and 2.
        grabbers->answer(c.answer);
        EXPECT_EQ(row->text(), c.text);
        EXPECT_EQ(regionRow->text(), c.region);
        EXPECT_EQ(row->isEnabled(), !c.chosen.empty()) << row->text().toStdString();
        env.log.clear();
        row->trigger();
        EXPECT_EQ(env.log, c.chosen) << row->text().toStdString();
    }
}

TEST_F(AppDelegateTest, StatusRowsSendTheirActions) {
    // The chosen image does not exist, so the Open Image row ends in a beep and a problem report.
    env.chosenImage = env.scratch.filePath("missing.png");
    launchAndSettle();
    env.log.clear();
    const QList<QAction*> rows = delegate->statusItem()->contextMenu()->actions();
    // The loop skips the delay submenu at index 6, the separators and the shortcut row at 13; the
    // plain window row at 2 asks for a window pick, while the delayed one at 5 captures a window
    // after its countdown.
    for (const int row : {0, 1, 2, 3, 4, 5, 7, 9, 11, 15}) {
        rows[row]->trigger();
    }
    // The chosen image is read on a thread of its own: its failure comes last.
    ASSERT_TRUE(QTest::qWaitFor([&] { return env.log.size() == 15; }, patienceMs));
    EXPECT_EQ(env.log, (Log{"capture region", "capture fullScreen", "capture windowPick", "countdown 3",
                            "capture region", "countdown 3", "capture fullScreen", "countdown 3", "capture window",
                            "chooseImage", "showWindow", "finderManagement", "quit", "beep",
                            "problem The file “missing.png” could not be opened. | It could not be read: No such "
                            "file or directory."}));
}

// Wayland shows a client no other program's windows: no key for a window there, and a row only where
// the desktop lets the user pick one in its own dialog.
TEST_F(AppDelegateTest, WithoutSightOfOtherWindowsThereIsNoWindowKeyAndARowOnlyWithTheDesktopsPick) {
    env.windowsSeen = false;
    for (const bool pickOffered : {false, true}) {
        env.windowPickOffered = pickOffered;
        const Log during = launchAndSettle().first;
        // Whether or not the pick is offered, launch registers no window key.
        EXPECT_EQ(std::ranges::count(during, std::string("hotKey 4")), 0);
        const QList<QAction*> rows = delegate->statusItem()->contextMenu()->actions();
        // Without the desktop's pick the plain window row is missing, so index 2 falls to the
        // first delayed row.
        EXPECT_EQ(rows[2]->text(), pickOffered ? "Capture Window" : "Capture Region in 3 Seconds");
        // After the delayed full-screen row: the delayed window row where a window can be captured.
        EXPECT_EQ(rows[pickOffered ? 5 : 4]->text(), pickOffered ? "Capture Window in 3 Seconds" : "Capture Delay");
    }
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST_F(AppDelegateTest, OpenImageGivesTheEditorTheStoredResolutionAsScaleAndSaysWhyOtherFilesDoNotOpen) {
    QImage retina(40, 20, QImage::Format_ARGB32);
    retina.fill(Qt::red);
    // 5669 dots per metre is 144 per inch; 40 pixels at 144 per inch are 20 points wide, which
    // gives the scale of 2 checked below.
    retina.setDotsPerMeterX(5669);  // 144 pixels per inch
    retina.setDotsPerMeterY(5669);
    const QString picture = env.scratch.filePath("shot.2x.png");
    ASSERT_TRUE(retina.save(picture));
    // Plain text under a readable name, for the path where decoding fails.
    QFile text(env.scratch.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    launchAndSettle();
    env.log.clear();
    delegate->openInEditor(picture);
    // Each open is awaited before the next, so the order in the log is fixed.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !env.log.empty(); }, patienceMs));
    delegate->openInEditor(text.fileName());
    ASSERT_TRUE(QTest::qWaitFor([&] { return env.log.size() == 3; }, patienceMs));
    EXPECT_EQ(env.log, (Log{"openEditor shot.2x shot.2x.png", "beep",
                            "problem The file “notes.txt” could not be opened. | It is not an image, or not in a "
                            "format Quorvel can read."}));
    // Only the picture reaches the editor; the text file gets a beep and a problem report instead.
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0].size, QSize(40, 20));
    EXPECT_DOUBLE_EQ(env.opened[0].scale, 2.0);
}

// Returns the first visible progress dialog among the top-level windows, null when none shows.
QProgressDialog* visibleProgressDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<QProgressDialog*>(widget); dialog != nullptr && dialog->isVisible()) {
            return dialog;
        }
    }
    return nullptr;
}

// The image decodes on a thread of its own; one that takes long shows its progress, and Cancel stops
// the decoding and forgets the image, as quitting does.
TEST_F(AppDelegateTest, AnImageThatTakesLongShowsItsProgressAndCancelOrQuitStopsIt) {
    // A 16000-pixel square is 256 megapixels, about 1.02 GB at 4 bytes a pixel; the skip threshold
    // is four times that.
    constexpr std::uint32_t side = 16000;
    if (const std::optional<std::uint64_t> available = availableMemory();
        !available || *available < std::uint64_t{4} * 4 * side * side) {
        GTEST_SKIP() << "not enough memory free here for a 256-megapixel image";
    }
    const QString picture = env.scratch.filePath("large.png");
    ASSERT_TRUE(testing_support::writeTransparentPng(picture.toStdString(), side, side));
    launchAndSettle();
    env.log.clear();
    // True while a thread of this process carries the loader's name, that is while decoding runs.
    const auto decoding = [] { return testing_support::hasThreadNamed(getpid(), BackgroundImageLoad::threadName); };

    delegate->openInEditor(picture);
    QProgressDialog* progress = nullptr;
    ASSERT_TRUE(QTest::qWaitFor([&] { return (progress = visibleProgressDialog()) != nullptr; }, patienceMs));
    // The dialog must come while the thread still runs, or the case proves nothing about
    // cancelling a decode.
    EXPECT_TRUE(decoding()) << "the image was decoded before its dialog came: this case shows nothing";
    EXPECT_EQ(progress->labelText(), QStringLiteral("Opening “large.png”…"));
    QPushButton* cancel = progress->findChild<QPushButton*>();
    ASSERT_NE(cancel, nullptr);
    EXPECT_EQ(cancel->text(), QStringLiteral("Cancel"));
    cancel->click();
    // Cancel hides the dialog at once; the thread ends later, so it is awaited, and neither the
    // editor nor a problem is logged.
    EXPECT_EQ(visibleProgressDialog(), nullptr);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !decoding(); }, patienceMs));
    QCoreApplication::processEvents();
    EXPECT_EQ(env.log, Log{});

    // Quitting while an image decodes stops the decoding and waits for its thread.
    delegate->openInEditor(picture);
    ASSERT_TRUE(QTest::qWaitFor(decoding, patienceMs));
    // Destroying the delegate mid-decode returns only after the thread is gone, as the check right
    // after it requires.
    delegate.reset();
    EXPECT_FALSE(decoding());
    QCoreApplication::processEvents();
    EXPECT_EQ(env.log, Log{});
}

TEST(EditorScaleTest, WidthInPointsOfOneOrLessCountsAsOne) {
    // The second argument is the resolution in dots per inch, none meaning unknown; 100 pixels at
    // 216 per inch are 33.3 points, which gives scale 3.
    EXPECT_DOUBLE_EQ(editorScale(100, std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(editorScale(100, 216), 3.0);
    // 10 pixels at 7200 per inch are 0.1 points, which is raised to 1 point, so the scale is 10
    // over 1.
    EXPECT_DOUBLE_EQ(editorScale(10, 7200), 10.0);  // 0.1 points wide
}

}  // namespace
}  // namespace quorvel
