/*
 * Tests the main menu built for each window: which menus and items a window gets from what its
 * controller answers, mnemonics and key equivalents, and how commands travel a responder chain
 * from a focused text editor through the window's controller and the window to the application
 * delegate. RecordingResponder stands in for controllers and the delegate and logs each action
 * with its tag. Before each test the fixture installs the menu with the editor's tool items and
 * sets the recording delegate; after each test it clears the delegate.
 */
#include "editor/window/editor_window_controller.h"
#include "ui/application_windows.h"
#include "ui/main_menu_builder.h"
#include "ui/menu_responder.h"
#include "ui/responder_chain.h"
#include "../support/menu_lookup.h"

#include <QApplication>
#include <QClipboard>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QTest>

#include <gtest/gtest.h>

#include <set>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

using testing_support::itemTitles;
using testing_support::menuTitled;
using testing_support::menuTitles;

// A shorter name for the shared lookup of a menu's item by its title.
QAction* item(QMenu* menu, const QString& title) { return testing_support::menuItem(menu, title); }

// Answers a fixed set of commands, can carry out all but the `disabled` ones, and records what reaches it.
class RecordingResponder : public MenuResponder {
public:
    // respondsTo follows answers and canPerform follows disabled, so a command that is both
    // answered and disabled shows greyed out.
    explicit RecordingResponder(std::set<MenuAction> answers, std::set<MenuAction> disabled = {})
        : answers(std::move(answers)), disabled(std::move(disabled)) {}
    bool respondsTo(MenuAction action) const override { return answers.contains(action); }
    bool canPerform(MenuAction action) const override { return !disabled.contains(action); }
    // Keeps every performed action with its tag, in order, for the tests to compare.
    void perform(MenuAction action, int tag) override { received.emplace_back(action, tag); }

    std::set<MenuAction> answers;
    std::set<MenuAction> disabled;
    std::vector<std::pair<MenuAction, int>> received;
};

// What the editor window answers.
const std::set<MenuAction> editorCommands = {
    MenuAction::saveToDesktop, MenuAction::saveAs, MenuAction::copyImage, MenuAction::clearAnnotations,
    MenuAction::selectTool,   MenuAction::undo,           MenuAction::redo,      MenuAction::zoomIn,
    MenuAction::zoomOut,      MenuAction::zoomActual,     MenuAction::zoomToFit, MenuAction::cropToSelection};

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Installing again replaces the previous menu instead of adding to it, as the first test
        // checks.
        MainMenuBuilder::install(EditorWindowController::toolMenuItems());
        ResponderChain::setApplicationDelegate(&delegate);
    }
    void TearDown() override { ResponderChain::setApplicationDelegate(nullptr); }

    // A shown, active window with the main menu and `controller` as its controller.
    std::unique_ptr<QMainWindow> openWindow(MenuResponder* controller, const QString& title = QStringLiteral("W"),
                                            QWidget* content = new QLineEdit) {
        auto window = std::make_unique<QMainWindow>();
        window->setWindowTitle(title);
        window->setCentralWidget(content);
        // controller may be null, which gives a window with only the commands every window has.
        MainMenuBuilder::attach(window.get(), controller);
        window->show();
        window->activateWindow();
        // A window that never becomes active fails the test here but is still returned.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Focus is cleared so the line edit takes editing commands only when a test focuses it.
        window->centralWidget()->clearFocus();
        return window;
    }

    // Whether each titled item of `menu` is enabled while the menu is open.
    static std::vector<bool> enabledWhileOpen(QMenu* menu, const std::vector<QString>& titles) {
        std::vector<bool> enabled;
        for (const QString& title : titles) {
            // Enabling is read while each menu is open, because items are enabled from the chain
            // when the menu opens.
            enabled.push_back(testing_support::enabledWhileOpen(menu, title));
        }
        return enabled;
    }

    // Stands for the application delegate: it answers New Capture, Open Image, Date Shift and Quit
    // (terminate).
    RecordingResponder delegate{
        {MenuAction::newCapture, MenuAction::openImage, MenuAction::newDateShift, MenuAction::terminate}};
};

TEST_F(MainMenuTest, AWindowsMenuBarHoldsTheCommandsEveryWindowHasAndThoseItsControllerAnswers) {
    RecordingResponder editor(editorCommands);
    const auto editorWindow = openWindow(&editor);
    const auto plainWindow = openWindow(nullptr);
    MainMenuBuilder::install(EditorWindowController::toolMenuItems());  // built anew, not added to

    // The editor's controller answers image commands, which adds the Tools and View menus.
    EXPECT_EQ(menuTitles(*editorWindow), QStringList({"File", "Edit", "Tools", "View", "Help"}));
    EXPECT_EQ(itemTitles(menuTitled(*editorWindow, "File")),
              QStringList({"New Capture", "Open Image…", "Date Shift…", "-", "Save to Desktop", "Save As…", "-",
                           "Close", "Hide Quorvel", "Quit"}));
    EXPECT_EQ(itemTitles(menuTitled(*editorWindow, "Edit")),
              QStringList({"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All", "-", "Copy Image to Clipboard",
                           "Delete All Annotations"}));
    EXPECT_EQ(itemTitles(menuTitled(*editorWindow, "Tools")),
              QStringList({"Select", "Rectangle", "Ellipse", "Line", "Arrow", "Text", "Pixelate", "Blur", "Highlighter",
                           "Step Number", "-", "Crop to Selection"}));
    EXPECT_EQ(itemTitles(menuTitled(*editorWindow, "View")),
              QStringList({"Zoom In", "Zoom Out", "Actual Size", "Zoom to Fit"}));
    EXPECT_EQ(itemTitles(menuTitled(*editorWindow, "Help")), QStringList({"About Quorvel"}));

    // A window whose controller answers nothing, like the Date Shift window, has no image commands.
    EXPECT_EQ(menuTitles(*plainWindow), QStringList({"File", "Edit", "Help"}));
    EXPECT_EQ(itemTitles(menuTitled(*plainWindow, "File")),
              QStringList({"New Capture", "Open Image…", "Date Shift…", "-", "Close", "Hide Quorvel", "Quit"}));
    EXPECT_EQ(itemTitles(menuTitled(*plainWindow, "Edit")),
              QStringList({"Undo", "Redo", "-", "Cut", "Copy", "Paste", "Select All"}));
}

TEST_F(MainMenuTest, EveryTitleAndItemHasAMnemonicOfItsOwnWithinItsMenu) {
    RecordingResponder editor(editorCommands);
    const auto window = openWindow(&editor);
    // Within one list, each non-separator entry needs a mnemonic that no sibling shares; a submenu
    // is judged by its menu's title.
    const auto expectOwnMnemonics = [](const QList<QAction*>& actions, const QString& where) {
        std::set<QString> seen;
        for (const QAction* action : actions) {
            if (action->isSeparator()) {
                continue;
            }
            const QString text = action->menu() != nullptr ? action->menu()->title() : action->text();
            // mnemonic reads the & marker; for example, "&File" gives Alt+F.
            const QString key = QKeySequence::mnemonic(text).toString();
            EXPECT_FALSE(key.isEmpty()) << qPrintable(where + ": " + text);
            EXPECT_TRUE(seen.insert(key).second) << qPrintable(where + ": " + text + " repeats " + key);
        }
    };
    expectOwnMnemonics(window->menuBar()->actions(), "menu bar");
    // Each top-level action is taken to carry a menu, and that menu's items are checked in turn.
    for (QAction* top : window->menuBar()->actions()) {
        expectOwnMnemonics(top->menu()->actions(), top->text());
    }
}

TEST_F(MainMenuTest, AltWithATitlesLetterAndF10OpenTheMenus) {
    RecordingResponder editor(editorCommands);
    const auto window = openWindow(&editor);
    const auto opens = [&](int key, Qt::KeyboardModifiers modifiers, const QString& title) {
        QMenu* menu = menuTitled(*window, title);
        QTest::keyClick(window.get(), static_cast<Qt::Key>(key), modifiers);
        // Menus open asynchronously, so the check waits for the menu to show, then closes it and
        // waits, so that the next key opens only its own menu.
        EXPECT_TRUE(QTest::qWaitFor([&] { return menu->isVisible(); })) << qPrintable(title);
        menu->close();
        EXPECT_TRUE(QTest::qWaitFor([&] { return !menu->isVisible(); }));
    };
    // F10 opens the first menu, File.
    opens(Qt::Key_F10, Qt::NoModifier, "File");
    opens(Qt::Key_V, Qt::AltModifier, "View");
    opens(Qt::Key_E, Qt::AltModifier, "Edit");
}

TEST_F(MainMenuTest, ItemsAreEnabledOnlyWhenSomeLinkCanCarryThemOut) {
    RecordingResponder controller({MenuAction::saveToDesktop, MenuAction::saveAs, MenuAction::undo,
                                   MenuAction::redo},
                                  {MenuAction::saveToDesktop, MenuAction::redo});
    const auto window = openWindow(&controller);
    QMenu* file = menuTitled(*window, "File");
    QMenu* edit = menuTitled(*window, "Edit");

    // The controller, the window itself and the application delegate answer; nothing answers Copy.
    EXPECT_EQ(enabledWhileOpen(file, {"New Capture", "Save to Desktop", "Save As…", "Close", "Quit"}),
              (std::vector<bool>{true, false, true, true, true}));
    EXPECT_EQ(enabledWhileOpen(edit, {"Undo", "Redo", "Copy"}), (std::vector<bool>{true, false, false}));

    // A focused text field comes first and answers the editing commands; Undo waits for something to undo.
    auto* field = static_cast<QLineEdit*>(window->centralWidget());
    field->setFocus();
    // Once focused, the field answers all editing commands ahead of the controller; an empty field
    // has nothing to undo or redo.
    EXPECT_EQ(enabledWhileOpen(edit, {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"}),
              (std::vector<bool>{false, false, true, true, true, true}));
    QTest::keyClicks(field, "ab");
    // Typing gives Undo something to undo, and undoing it makes Redo available.
    EXPECT_EQ(enabledWhileOpen(edit, {"Undo", "Redo"}), (std::vector<bool>{true, false}));
    item(edit, "Undo")->trigger();
    EXPECT_EQ(enabledWhileOpen(edit, {"Undo", "Redo"}), (std::vector<bool>{false, true}));
}

TEST_F(MainMenuTest, CommandsReachTheFirstLinkThatAnswers) {
    // The controller answers only Undo and the tool command; the others must fall through to the
    // delegate or to nothing.
    RecordingResponder controller({MenuAction::undo, MenuAction::selectTool});
    const auto window = openWindow(&controller);
    auto* field = static_cast<QLineEdit*>(window->centralWidget());

    item(menuTitled(*window, "Edit"), "Undo")->trigger();
    item(menuTitled(*window, "File"), "New Capture")->trigger();
    item(menuTitled(*window, "File"), "Open Image…")->trigger();
    item(menuTitled(*window, "Tools"), "Arrow")->trigger();
    item(menuTitled(*window, "File"), "Quit")->trigger();
    EXPECT_EQ(controller.received, (std::vector<std::pair<MenuAction, int>>{{MenuAction::undo, 0},
                                                                            {MenuAction::selectTool, 4}}));
    // New Capture, Open Image and Quit (terminate) reach the delegate in trigger order because the
    // controller does not answer them.
    EXPECT_EQ(delegate.received, (std::vector<std::pair<MenuAction, int>>{
                                     {MenuAction::newCapture, 0}, {MenuAction::openImage, 0}, {MenuAction::terminate, 0}}));

    // With the text field focused, Undo and Select All go to it instead.
    controller.received.clear();
    field->setFocus();
    field->setText("abc");
    // Select All then Cut empties the field and puts its text on the clipboard; Undo restores it,
    // and none of these reach the controller.
    item(menuTitled(*window, "Edit"), "Select All")->trigger();
    item(menuTitled(*window, "Edit"), "Cut")->trigger();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    item(menuTitled(*window, "Edit"), "Undo")->trigger();
    EXPECT_EQ(field->text(), "abc");
    EXPECT_TRUE(controller.received.empty());
}

TEST_F(MainMenuTest, KeyEquivalentsUseCtrlForCommandAndAltForOption) {
    RecordingResponder controller({MenuAction::selectTool, MenuAction::copyImage, MenuAction::saveToDesktop,
                                   MenuAction::saveAs, MenuAction::zoomToFit});
    const auto window = openWindow(&controller);
    // Ctrl plus a digit selects the tool with tag digit − 1; for example, Ctrl+3 gives tag 2.
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    // Ctrl+Alt+C copies the image, Ctrl+S saves as, Ctrl+Shift+S saves to the desktop and Ctrl+9
    // zooms to fit, as the recorded order shows.
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    QTest::keyClick(window.get(), Qt::Key_9, Qt::ControlModifier);
    EXPECT_EQ(controller.received,
              (std::vector<std::pair<MenuAction, int>>{{MenuAction::selectTool, 2},
                                                       {MenuAction::selectTool, 0},
                                                       {MenuAction::copyImage, 0},
                                                       {MenuAction::saveAs, 0},
                                                       {MenuAction::saveToDesktop, 0},
                                                       {MenuAction::zoomToFit, 0}}));
}

TEST_F(MainMenuTest, KeyEquivalentsAskTheChainWhenPressedNotWhenTheMenuLastOpened) {
    RecordingResponder controller({MenuAction::saveAs}, {MenuAction::saveAs});
    const auto window = openWindow(&controller);
    QMenu* file = menuTitled(*window, "File");
    // Opening the menu finds Save As disabled, and the key press is refused as well.
    EXPECT_EQ(enabledWhileOpen(file, {"Save As…"}), std::vector<bool>{false});
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_TRUE(controller.received.empty());

    // Save As is enabled now without the menu being opened again, and the next press is carried
    // out, so the chain is asked at the press.
    controller.disabled.clear();
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(controller.received, (std::vector<std::pair<MenuAction, int>>{{MenuAction::saveAs, 0}}));
}

TEST_F(MainMenuTest, EditingCommandsReachATextItemBeingEditedInAGraphicsView) {
    RecordingResponder controller({MenuAction::undo});
    // The view owns the scene, and the window takes the view as its central widget.
    auto* view = new QGraphicsView;
    view->setScene(new QGraphicsScene(view));
    const auto window = openWindow(&controller, "W", view);
    auto* text = view->scene()->addText("hello");
    // An editable text item is focused inside a focused view, so the editing commands should go to
    // it and not to the controller.
    text->setTextInteractionFlags(Qt::TextEditorInteraction);
    view->setFocus();
    view->scene()->setFocusItem(text);

    QMenu* edit = menuTitled(*window, "Edit");
    item(edit, "Select All")->trigger();
    item(edit, "Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
    QApplication::clipboard()->setText("bye");
    // Paste replaces the still-selected text with the clipboard's, and Undo brings the original
    // back.
    item(edit, "Paste")->trigger();
    EXPECT_EQ(text->toPlainText(), "bye");
    item(edit, "Undo")->trigger();
    EXPECT_EQ(text->toPlainText(), "hello");
    EXPECT_TRUE(controller.received.empty());

    // Once the item no longer edits, the controller answers Undo again.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    item(edit, "Undo")->trigger();
    // Exactly one Undo reached the controller: the one triggered after editing stopped.
    EXPECT_EQ(controller.received.size(), 1u);
}

TEST_F(MainMenuTest, HideQuorvelHidesEveryWindowUntilTheApplicationIsActivatedAgain) {
    // Both windows share one controller that answers nothing.
    RecordingResponder controller({});
    const auto first = openWindow(&controller);
    const auto second = openWindow(&controller);
    // Hide in one window's menu hides every application window.
    item(menuTitled(*second, "File"), "Hide Quorvel")->trigger();
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());

    // Opening a new window brings the hidden ones back, but they reappear asynchronously, hence
    // the wait.
    const auto third = openWindow(&controller);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->isVisible() && second->isVisible(); }));
}

// What Hide takes off the screen and what counts as a visible window; the tray itself is tried in a
// real X server (status_item_test).
TEST(ApplicationWindowsTest, TheTrayIconsWindowIsNoApplicationWindow) {
    // Only the plain window and the dialog count: the hidden widget is never shown, and the
    // tray-icon look-alike and the tooltip are shown yet excluded.
    QWidget window;
    QWidget dialog(nullptr, Qt::Dialog);
    QWidget hidden;
    QWidget trayIcon(nullptr, Qt::Window | Qt::FramelessWindowHint);
    trayIcon.setObjectName("QSystemTrayIconSys");  // the tray icon's widget on X11
    QWidget tip(nullptr, Qt::ToolTip);
    for (QWidget* shown : {&window, &dialog, &trayIcon, &tip}) {
        shown->show();
    }
    // Compared as sets, because the order in which windows are found is not checked.
    const std::vector<QWidget*> found = visibleApplicationWindows();
    EXPECT_EQ(std::set<QWidget*>(found.begin(), found.end()), (std::set<QWidget*>{&window, &dialog}));
}

}  // namespace
}  // namespace quorvel
