#include "app/app_delegate.h"
#include "app/image_for_editor.h"
#include "recording_environment.h"

#include <QCoreApplication>
#include <QMenu>
#include <QSystemTrayIcon>

#include <gtest/gtest.h>

#include <algorithm>

namespace quorvel {
namespace {

using Log = std::vector<std::string>;

class AppDelegateTest : public ::testing::Test {
protected:
    std::unique_ptr<AppDelegate> launch(const std::vector<std::string>& arguments = {},
                                        std::set<std::uint32_t> refusedKeys = {}) {
        auto grabber = std::make_unique<RecordingGrabber>(env.log, std::move(refusedKeys));
        grabbers = grabber.get();
        auto delegate = std::make_unique<AppDelegate>(env, std::move(grabber));
        delegate->applicationDidFinishLaunching(arguments, "/home/user");
        return delegate;
    }

    // What happened during launch, then what the queued tasks did.
    std::pair<Log, Log> launchAndSettle(const std::vector<std::string>& arguments = {}) {
        delegate = launch(arguments);
        Log during = env.log;
        env.log.clear();
        QCoreApplication::processEvents();
        return {during, env.log};
    }

    RecordingEnvironment env;
    RecordingGrabber* grabbers = nullptr;
    std::unique_ptr<AppDelegate> delegate;
};

TEST_F(AppDelegateTest, LaunchRunsItsStepsInOrderAndQueuesTheAlertsAfterIt) {
    env.existing = {"/home/user/a.png", "/tmp/b"};
    const auto [during, queued] = launchAndSettle({"--open", "a.png", "-x", "/tmp/b", "/missing"});
    // The image fails to load (it exists only in the fake's list), so the editor step beeps, and says why
    // once launch is over.
    EXPECT_EQ(during, (Log{"mainMenu", "hotKey 1", "hotKey 1", "hotKey 2", "hotKey 3", "hotKey 4", "statusItem",
                           "beep",
                           "importPaths /home/user/a.png|/tmp/b", "showWindow"}));
    EXPECT_EQ(queued, (Log{"finderOffer", "warmUp",
                           "cannotOpen The file “a.png” could not be opened. | It could not be read: No such file or "
                           "directory."}));
}

TEST_F(AppDelegateTest, TranslocatedCopyGetsTheAlertInPlaceOfTheWarmUp) {
    env.settingsFile.setValue(didOfferFinderMenuKey, true);
    env.executable = "/private/var/folders/x/AppTranslocation/ABC/d/quorvel";
    EXPECT_EQ(launchAndSettle().second, Log{"translocationAlert"});
}

TEST_F(AppDelegateTest, FinderOfferIsMadeOnceAndNeverWhileTheExtensionIsOn) {
    // Extension on: nothing shown, nothing written, so switching it off later still offers.
    env.extensionEnabled = true;
    EXPECT_EQ(launchAndSettle().second, Log{"warmUp"});
    EXPECT_FALSE(env.settingsFile.contains(didOfferFinderMenuKey));

    env.extensionEnabled = false;
    env.chooseOpenExtensions = true;
    EXPECT_EQ(launchAndSettle().second, (Log{"finderOffer", "finderManagement", "warmUp"}));
    EXPECT_TRUE(env.settingsFile.value(didOfferFinderMenuKey).toBool());

    EXPECT_EQ(launchAndSettle().second, Log{"warmUp"});
}

TEST_F(AppDelegateTest, ReopenShowsDateShiftOnlyWithoutAVisibleWindow) {
    delegate = launch();
    env.log.clear();
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    env.windowVisible = true;
    EXPECT_TRUE(delegate->applicationShouldHandleReopen());
    EXPECT_EQ(env.log, Log{"showWindow"});
}

TEST_F(AppDelegateTest, HandoverFollowsTheLaunchRulesTheUrlsAndReopen) {
    env.existing = {"/elsewhere/x.txt"};
    delegate = launch();
    env.log.clear();
    delegate->handleHandover({"/elsewhere", {"x.txt", "quorvel://take-screenshot", "--lonely"}});
    delegate->handleHandover({"/elsewhere", {}});
    delegate->handleHandover({"/elsewhere", {"--open"}});
    delegate->handleHandover({"/elsewhere", {"--capture", "screen"}});
    delegate->handleHandover({"/elsewhere", {"--capture", "region"}});
    delegate->handleHandover({"/elsewhere", {"--capture", "window"}});
    EXPECT_EQ(env.log, (Log{"importPaths /elsewhere/x.txt", "showWindow", "capture region", "showWindow",
                            "capture fullScreen", "capture region", "capture window"}));
}

TEST_F(AppDelegateTest, UrlsOnTheFirstCommandLineAreHandledAfterLaunch) {
    env.settingsFile.setValue(didOfferFinderMenuKey, true);
    const auto [during, queued] = launchAndSettle({"quorvel://change-date?path=%2Fa"});
    EXPECT_EQ(during.back(), "statusItem");
    EXPECT_EQ(queued, (Log{"warmUp", "importPaths /a", "showWindow"}));
}

TEST_F(AppDelegateTest, ACaptureOnTheFirstCommandLineStartsAfterLaunch) {
    env.settingsFile.setValue(didOfferFinderMenuKey, true);
    const auto [during, queued] = launchAndSettle({"--capture", "screen"});
    EXPECT_EQ(during.back(), "statusItem");
    EXPECT_EQ(queued, (Log{"warmUp", "capture fullScreen"}));
}

TEST_F(AppDelegateTest, HotKeysAndMenuCommandsStartTheirCaptures) {
    launchAndSettle();
    env.log.clear();
    for (const std::uint32_t id : {1u, 2u, 3u, 0u, 4u, 5u}) {
        grabbers->press(id);
    }
    QCoreApplication::processEvents();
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
    env.settingsFile.setValue(didOfferFinderMenuKey, true);
    const auto [during, queued] = launchAndSettle({"--capture", "region", "--delay", "7"});
    EXPECT_EQ(queued, (Log{"warmUp", "countdown 7", "capture region"}));

    const auto row = [this](const QString& text) {
        const QList<QAction*> rows = delegate->statusItem()->contextMenu()->actions();
        const auto found = std::ranges::find(rows, text, &QAction::text);
        return found != rows.end() ? *found : nullptr;
    };
    QAction* delays = row(QStringLiteral("Capture Delay"));
    ASSERT_NE(delays, nullptr);
    QAction* tenSeconds = delays->menu()->actions().at(2);
    EXPECT_EQ(tenSeconds->text(), QStringLiteral("10 Seconds"));
    tenSeconds->trigger();
    ASSERT_NE(row(QStringLiteral("Capture Screen in 10 Seconds")), nullptr);
    env.log.clear();
    row(QStringLiteral("Capture Screen in 10 Seconds"))->trigger();
    delegate->handleHandover({"/home/u", {"--capture", "screen", "--delay", "2"}});
    EXPECT_EQ(env.log, (Log{"countdown 10", "capture fullScreen", "countdown 2", "capture fullScreen"}));
    EXPECT_EQ(env.settingsFile.value(captureDelayKey).toInt(), 10);
}

struct Row {
    QString text;
    bool enabled;
};

std::vector<Row> rowsOf(const AppDelegate& delegate) {
    std::vector<Row> rows;
    for (QAction* action : delegate.statusItem()->contextMenu()->actions()) {
        rows.push_back({action->isSeparator() ? QStringLiteral("—") : action->text(), action->isEnabled()});
    }
    return rows;
}

TEST_F(AppDelegateTest, StatusMenuShowsItsRowsWithTheStateAtLaunch) {
    for (const bool extensionOn : {false, true}) {
        env.extensionEnabled = extensionOn;
        delegate = launch({}, extensionOn ? std::set<std::uint32_t>{} : std::set<std::uint32_t>{HotKeyCode::print});
        const std::vector<Row> rows = rowsOf(*delegate);
        const std::vector<QString> expected = {
            "Capture Region…", "Capture Full Screen", "Capture Window", "Capture Region in 3 Seconds",
            "Capture Screen in 3 Seconds",
            "Capture Delay", "Open Image in Editor…", "—", "Date Shift…", "—",
            extensionOn ? "File Manager Right-Click Menu: On" : "Enable File Manager Right-Click Menu…",
            "Manage File Manager Menus…", "—",
            extensionOn ? "Shortcut: Print Screen  ·  Ctrl+Shift+Super+4"
                        : "Shortcut: Ctrl+Shift+Super+4  ·  Print Screen is taken by another app",
            "—", "Quit Quorvel"};
        ASSERT_EQ(rows.size(), expected.size());
        for (std::size_t i = 0; i < rows.size(); ++i) {
            EXPECT_EQ(rows[i].text, expected[i]) << i;
            const bool informational = i == 13 || (i == 10 && extensionOn);
            EXPECT_EQ(rows[i].enabled, !informational) << i;
        }
    }
}

TEST_F(AppDelegateTest, GnomeShortcutsAreOfferedOnceOnGnomeAndOnlyWhileTheyAreMissing) {
    env.settingsFile.setValue(didOfferFinderMenuKey, true);
    env.route = HotKeyRoute::gnomeCustomShortcuts;
    env.gnomeAdded = true;
    EXPECT_EQ(launchAndSettle().second, Log{"warmUp"});
    EXPECT_FALSE(env.settingsFile.contains(didOfferGnomeShortcutsKey));

    env.gnomeAdded = false;
    env.chooseAddShortcuts = true;
    EXPECT_EQ(launchAndSettle().second, (Log{"gnomeOffer", "addGnomeShortcuts", "warmUp"}));
    EXPECT_TRUE(env.settingsFile.value(didOfferGnomeShortcutsKey).toBool());
    // Added after the menu was built: its row says so now.
    const QAction* row = delegate->statusItem()->contextMenu()->actions()[13];
    EXPECT_EQ(row->text(), "Shortcut: Print Screen  ·  Ctrl+Shift+Super+4 (GNOME keyboard shortcuts)");
    EXPECT_FALSE(row->isEnabled());

    env.gnomeAdded = false;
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
    env.settingsFile.setValue(didOfferFinderMenuKey, true);
    env.settingsFile.setValue(didOfferGnomeShortcutsKey, true);
    for (const Case& c : cases) {
        env.route = c.route;
        env.gnomeAdded = false;
        delegate = launch();
        QAction* row = delegate->statusItem()->contextMenu()->actions()[13];
        EXPECT_EQ(row->text(), c.text);
        EXPECT_EQ(row->isEnabled(), !c.chosen.empty()) << row->text().toStdString();
        env.log.clear();
        row->trigger();
        EXPECT_EQ(env.log, c.chosen) << row->text().toStdString();
    }
}

TEST_F(AppDelegateTest, TheShortcutRowFollowsThePortalsAnswer) {
    env.route = HotKeyRoute::globalShortcutsPortal;
    delegate = launch();
    const QAction* row = delegate->statusItem()->contextMenu()->actions()[13];
    const std::pair<DesktopShortcutAnswer, QString> answers[] = {
        {std::map<std::uint32_t, std::string>{{1, "Print"}, {2, "Meta+Ctrl+Shift+4"}, {3, "Meta+Ctrl+Shift+3"}},
         "Shortcut: Print  ·  Meta+Ctrl+Shift+4"},
        {std::map<std::uint32_t, std::string>{{1, ""}, {2, "Meta+F4"}}, "Shortcut: Meta+F4"},
        {std::map<std::uint32_t, std::string>{{1, ""}, {3, "Meta+3"}}, "Shortcuts: none assigned in the desktop's settings"},
        {std::nullopt, "Shortcuts: not allowed by the desktop"},
    };
    for (const auto& [answer, text] : answers) {
        grabbers->answer(answer);
        EXPECT_EQ(row->text(), text);
        EXPECT_FALSE(row->isEnabled());
    }
}

TEST_F(AppDelegateTest, StatusRowsSendTheirActions) {
    env.chosenImage = env.scratch.filePath("missing.png");
    delegate = launch();
    env.log.clear();
    const QList<QAction*> rows = delegate->statusItem()->contextMenu()->actions();
    for (const int row : {0, 1, 2, 3, 4, 6, 8, 10, 11, 15}) {
        rows[row]->trigger();
    }
    EXPECT_EQ(env.log, (Log{"capture region", "capture fullScreen", "capture windowPick", "countdown 3",
                            "capture region", "countdown 3", "capture fullScreen", "chooseImage", "beep", "showWindow",
                            "finderManagement", "finderManagement", "quit"}));
    EXPECT_EQ(rows[15]->shortcut(), QKeySequence(Qt::CTRL | Qt::Key_Q));
}

// Wayland shows a client no other program's windows: no key for a window there, and a row only where
// the desktop lets the user pick one in its own dialog.
TEST_F(AppDelegateTest, WithoutSightOfOtherWindowsThereIsNoWindowKeyAndARowOnlyWithTheDesktopsPick) {
    env.windowsSeen = false;
    for (const bool pickOffered : {false, true}) {
        env.windowPickOffered = pickOffered;
        const Log during = launchAndSettle().first;
        EXPECT_EQ(std::ranges::count(during, std::string("hotKey 4")), 0);
        const QList<QAction*> rows = delegate->statusItem()->contextMenu()->actions();
        EXPECT_EQ(rows[2]->text(), pickOffered ? "Capture Window" : "Capture Region in 3 Seconds");
    }
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

TEST_F(AppDelegateTest, OpenImageGivesTheEditorTheStoredResolutionAsScaleAndSaysWhyOtherFilesDoNotOpen) {
    QImage retina(40, 20, QImage::Format_ARGB32);
    retina.fill(Qt::red);
    retina.setDotsPerMeterX(5669);  // 144 pixels per inch
    retina.setDotsPerMeterY(5669);
    const QString picture = env.scratch.filePath("shot.2x.png");
    ASSERT_TRUE(retina.save(picture));
    QFile text(env.scratch.filePath("notes.txt"));
    ASSERT_TRUE(text.open(QIODevice::WriteOnly));
    text.write("not a picture");
    text.close();

    launchAndSettle();
    env.log.clear();
    delegate->openInEditor(picture);
    delegate->openInEditor(text.fileName());
    QCoreApplication::processEvents();
    EXPECT_EQ(env.log, (Log{"openEditor shot.2x shot.2x.png", "beep",
                            "cannotOpen The file “notes.txt” could not be opened. | It is not an image, or not in a "
                            "format Quorvel can read."}));
    ASSERT_EQ(env.opened.size(), 1u);
    EXPECT_EQ(env.opened[0].size, QSize(40, 20));
    EXPECT_DOUBLE_EQ(env.opened[0].scale, 2.0);
}

TEST(EditorScaleTest, WidthInPointsOfOneOrLessCountsAsOne) {
    EXPECT_DOUBLE_EQ(editorScale(100, std::nullopt), 1.0);
    EXPECT_DOUBLE_EQ(editorScale(100, 216), 3.0);
    EXPECT_DOUBLE_EQ(editorScale(10, 7200), 10.0);  // 0.1 points wide
}

}  // namespace
}  // namespace quorvel
