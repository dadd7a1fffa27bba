// The status item in a real X server with a tray host: run inside scripts/run-in-x11-session --tray.
#include "app/app_delegate.h"
#include "support/menu_lookup.h"
#include "support/skip_or_fail_on_ci.h"
#include "support/x11_other_client.h"
#include "ui/main_menu_builder.h"
#include "ui/menu_at_pointer.h"
#include "ui/responder_chain.h"
#include "../recording_environment.h"

#include <QGuiApplication>
#include <QMainWindow>
#include <QMenu>
#include <QProcess>
#include <QSystemTrayIcon>
#include <QTest>
#include <QWindow>

#include <gtest/gtest.h>

#include <xcb/xcb.h>

#include <cstdlib>
#include <cstring>

#include <unistd.h>

namespace quorvel {
namespace {

constexpr int patienceMs = 10000;

// Records like the other tests, but puts the status item in the tray.
class TrayEnvironment : public RecordingEnvironment {
public:
    void showStatusItem(QSystemTrayIcon& item) override { item.show(); }
    void openStatusMenu(QMenu& menu) override { openMenuAtPointer(menu); }
};

using testing_support::menuItem;

void xdotool(const QStringList& arguments) { ASSERT_EQ(QProcess::execute("xdotool", arguments), 0) << arguments.join(' ').toStdString(); }

// The process whose window `window` is, by its _NET_WM_PID, or 0.
pid_t ownerOf(xcb_connection_t* connection, xcb_window_t window) {
    static const char name[] = "_NET_WM_PID";
    xcb_intern_atom_reply_t* atom =
        xcb_intern_atom_reply(connection, xcb_intern_atom(connection, 1, std::strlen(name), name), nullptr);
    if (atom == nullptr) return 0;
    xcb_get_property_reply_t* property = xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, atom->atom, XCB_ATOM_CARDINAL, 0, 1), nullptr);
    std::free(atom);
    pid_t owner = 0;
    if (property != nullptr && xcb_get_property_value_length(property) == 4) {
        owner = static_cast<pid_t>(*static_cast<const quint32*>(xcb_get_property_value(property)));
    }
    std::free(property);
    return owner;
}

// Whether the X server shows a window of this process at `point`, as the tray host shows the item's
// icon. A round trip on Qt's own connection first, so that every request the program made before,
// such as unmapping the icon, has been carried out: what the tray host holds is then settled, with
// nothing to wait for.
bool shownAt(QPoint point) {
    auto* x11 = qGuiApp->nativeInterface<QNativeInterface::QX11Application>();
    xcb_connection_t* connection = x11->connection();
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Down the mapped windows that hold the point, from the root to the innermost.
    for (xcb_window_t window = root; window != XCB_NONE;) {
        if (ownerOf(connection, window) == ::getpid()) return true;
        xcb_translate_coordinates_reply_t* under = xcb_translate_coordinates_reply(
            connection, xcb_translate_coordinates(connection, root, window, point.x(), point.y()), nullptr);
        window = under != nullptr ? under->child : XCB_NONE;
        std::free(under);
    }
    return false;
}

class StatusItemTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") {
            QUORVEL_SKIP_OR_FAIL_ON_CI("needs an X11 display");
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

    // Opens the menu by clicking the item with `button`, moves the highlight by the arrow key `arrow`
    // until it is on the row titled `row`, and presses Return. The highlight passes over separators
    // and disabled rows.
    void choose(const char* button, const QString& arrow, const QString& row) {
        env.log.clear();
        const QAction* wanted = menuItem(menu, row);
        ASSERT_NE(wanted, nullptr) << qPrintable(row);
        const QPoint centre = delegate->statusItem()->geometry().center();
        const auto shown = [&] { return menu->isVisible() && menu->windowHandle()->isExposed(); };
        // A click the tray host took while it was still settling the icon is made again.
        for (int attempt = 0; attempt < 5; ++attempt) {
            xdotool({"mousemove", QString::number(centre.x()), QString::number(centre.y()), "click", button});
            if (QTest::qWaitFor(shown, patienceMs / 5)) break;
        }
        ASSERT_TRUE(shown());
        // Each arrow moves the highlight; the next key waits until it has.
        for (qsizetype moves = 0; menu->activeAction() != wanted; ++moves) {
            ASSERT_LT(moves, menu->actions().size()) << "the highlight never reached " << qPrintable(row);
            const QAction* before = menu->activeAction();
            xdotool({"key", arrow});
            ASSERT_TRUE(QTest::qWaitFor([&] { return menu->activeAction() != before; }, patienceMs)) << qPrintable(arrow);
            const QAction* now = menu->activeAction();
            ASSERT_NE(now, nullptr);
            EXPECT_FALSE(now->isSeparator());
            EXPECT_TRUE(now->isEnabled()) << qPrintable(now->text());
        }
        xdotool({"key", "Return"});
        ASSERT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }, patienceMs));
        QTest::qWait(0);
    }

    TrayEnvironment env;
    std::unique_ptr<AppDelegate> delegate;
    QMenu* menu = nullptr;
};

TEST_F(StatusItemTest, TheTrayShowsTheMenuAndRowsAreChosenByKeyboard) {
    // Either button opens it; either arrow reaches a row past the disabled ones.
    choose("3", "Down", "Date Shift…");
    EXPECT_EQ(env.log, std::vector<std::string>{"showWindow"});
    choose("1", "Up", "Manage File Manager Menus…");
    EXPECT_EQ(env.log, std::vector<std::string>{"finderManagement"});
    // Buttons alternate: two left clicks this close together would make a double click.
    choose("3", "Up", "Date Shift…");
    EXPECT_EQ(env.log, std::vector<std::string>{"showWindow"});
    choose("1", "Up", "Quit Quorvel");
    EXPECT_EQ(env.log, std::vector<std::string>{"quit"});
}

TEST_F(StatusItemTest, HideQuorvelHidesTheWindowsAndLeavesTheIconInTheTray) {
    QMainWindow window;
    MainMenuBuilder::attach(&window, nullptr);
    window.show();
    window.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    const QRect before = delegate->statusItem()->geometry();
    ASSERT_TRUE(shownAt(before.center()));

    ASSERT_TRUE(ResponderChain::send(MenuAction::hide));
    EXPECT_FALSE(window.isVisible());
    EXPECT_TRUE(delegate->statusItem()->isVisible());
    EXPECT_TRUE(shownAt(before.center())) << "the icon's window is no longer in the tray";
    EXPECT_EQ(delegate->statusItem()->geometry(), before);
    // Its menu, the way back, opens and stays open while the windows are hidden.
    choose("1", "Down", "Date Shift…");
    EXPECT_EQ(env.log, std::vector<std::string>{"showWindow"});
    EXPECT_FALSE(window.isVisible());
}

TEST(StatusItemShortcutTest, PrintHeldByAnotherClientShowsInTheShortcutRow) {
    if (QGuiApplication::platformName() != "xcb") {
        QUORVEL_SKIP_OR_FAIL_ON_CI("needs an X11 display");
    }
    X11OtherClient other;
    ASSERT_TRUE(other.grab(X11OtherClient::printKeycode, 0));
    TrayEnvironment env;
    AppDelegate delegate(env, makeX11HotKeyGrabber());
    delegate.applicationDidFinishLaunching({}, "/");
    EXPECT_FALSE(delegate.hotKeys().printScreenAvailable());
    const QAction* row = menuItem(delegate.statusItem()->contextMenu(),
                                  "Shortcut: Ctrl+Shift+Super+4  ·  Print Screen is taken by another app");
    ASSERT_NE(row, nullptr);
    EXPECT_FALSE(row->isEnabled());
}

}  // namespace
}  // namespace quorvel
