// The status item in a real X server with a tray host: run inside scripts/run-in-x11-session --tray.
#include "app/app_delegate.h"
#include "app/main_menu_builder.h"
#include "app/responder_chain.h"
#include "../recording_environment.h"
#include "support/x11_other_client.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

constexpr int patienceMs = 10000;

// Records like the other tests, but puts the status item in the tray.
class TrayEnvironment : public RecordingEnvironment {
public:
    void showStatusItem(QSystemTrayIcon& item) override { item.show(); }
};

void xdotool(const QStringList& arguments) { ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString(); }

class StatusItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") {
            GTEST_SKIP() << "needs an X11 display";
        }
        ASSERT_TRUE(QTest::qWaitFor([] { return QSystemTrayIcon::isSystemTrayAvailable(); }, patienceMs));
        env.settingsFile.setValue(didOfferFinderMenuKey, true);
        env.extensionEnabled = true;
        delegate = std::make_unique<AppDelegate>(env, std::make_unique<RecordingGrabber>(env.log));
        delegate->applicationDidFinishLaunching({}, "/");
        // The item reports where it is once the tray host has taken it in.
        ASSERT_TRUE(QTest::qWaitFor([&] { return delegate->statusItem()->geometry().x() > 0; }, patienceMs));
        menu = delegate->statusItem()->contextMenu();
    }

    // Opens the menu by clicking the item with `button`, then types `keys`.
    void choose(const char* button, const QStringList& keys) {
        env.log.clear();
        const QPoint centre = delegate->statusItem()->geometry().center();
        const auto shown = [&] { return menu->isVisible() && menu->windowHandle()->isExposed(); };
        // A click the tray host took while it was still settling the icon is made again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", button});
            if (QTest::qWaitFor(shown, patienceMs / 5)) break;
        }
        ASSERT_TRUE(shown());
        // Each arrow moves the highlight; the next key waits until it has.
        for (const QString& key : keys) {
            const QAction* before = menu->activeAction();
            xdotool({"key", key});
            if (key != "Return") {
                ASSERT_TRUE(QTest::qWaitFor([&] { return menu->activeAction() != before; }, patienceMs)) << qPrintable(key);
            }
        }
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, patienceMs));
        QTest::qWait(0);
    }

    TrayEnvironment env;
    std::unique_ptr<AppDelegate> delegate;
    QMenu* menu = nullptr;
};

TEST_F(StatusItemTest, TheTrayShowsTheMenuAndRowsAreChosenByKeyboard) {
    // Either button opens it; arrow keys pass over separators and the disabled rows (the delay
    // submenu's row is a stop of its own).
    choose("3", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    EXPECT_EQ(env.log, std::vector<std::string>{"showWindow"});
    choose("1", {"Up", "Up", "Return"});
    EXPECT_EQ(env.log, std::vector<std::string>{"finderManagement"});
    // Buttons alternate: two left clicks this close together would make a double click.
    choose("3", {"Up", "Up", "Up", "Return"});
    EXPECT_EQ(env.log, std::vector<std::string>{"showWindow"});
    choose("1", {"Up", "Return"});
    EXPECT_EQ(env.log, std::vector<std::string>{"quit"});
}

TEST_F(StatusItemTest, HideQuorvelHidesTheWindowsAndLeavesTheIconInTheTray) {
    QMainWindow window;
    MainMenuBuilder::attach(&window, nullptr);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QRect before = delegate->statusItem()->geometry();

    ASSERT_TRUE(ResponderChain::send(MenuAction::hide));
    EXPECT_FALSE(window.isVisible());
    QTest::qWait(200);  // a tray host that lost the icon has let go of it by now
    EXPECT_TRUE(delegate->statusItem()->isVisible());
    EXPECT_EQ(delegate->statusItem()->geometry(), before);
    // Its menu, the way back, opens and stays open while the windows are hidden.
    choose("1", {"Down", "Down", "Down", "Down", "Down", "Down", "Down", "Down", "Return"});
    EXPECT_EQ(env.log, std::vector<std::string>{"showWindow"});
    EXPECT_FALSE(window.isVisible());
}

TEST(StatusItemShortcutTest, PrintHeldByAnotherClientShowsInTheShortcutRow) {
    if (QGuiApplication::platformName() != "xcb") {
        GTEST_SKIP() << "needs an X11 display";
    }
    X11OtherClient other;
    ASSERT_TRUE(other.grab(X11OtherClient::printKeycode, 0));
    TrayEnvironment env;
    AppDelegate delegate(env, makeX11HotKeyGrabber());
    delegate.applicationDidFinishLaunching({}, "/");
    EXPECT_FALSE(delegate.hotKeys().printScreenAvailable());
    const QAction* row = delegate.statusItem()->contextMenu()->actions().at(13);
    EXPECT_EQ(row->text(), "Shortcut: Ctrl+Shift+Super+4  ·  Print Screen is taken by another app");
    EXPECT_FALSE(row->isEnabled());
}

}  // namespace
}  // namespace quorvel
