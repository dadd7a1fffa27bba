/*
 * Checks the menu bar the builder installs and attaches to each window: every window gets the same
 * five menus, and each command goes down a responder chain of the focused text editor, the
 * window's controller, the window itself and the application delegate. A recording responder
 * stands in for the controller and the delegate, answering a fixed set of actions and logging each
 * action with its tag. Items are enabled only when some link answers, key equivalents reach the
 * chain, and the Window menu and Hide Quorvel act across all open windows.
 */
#include "app/main_menu_builder.h"
#include "app/menu_responder.h"
#include "app/responder_chain.h"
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

using testing_support::menuTitled;

QAction* item(QMenu* menu, const QString& title) { return testing_support::menuItem(menu, title); }

// Answers a fixed set of commands and records what reaches it.
class RecordingResponder : public MenuResponder {
public:
    explicit RecordingResponder(std::set<MenuAction> answers) : answers(std::move(answers)) {}
    bool respondsTo(MenuAction action) const override { return answers.contains(action); }
    void perform(MenuAction action, int tag) override { received.emplace_back(action, tag); }

    // Public so a test can change what the responder answers while its window is open.
    std::set<MenuAction> answers;
    // Each performed action with its tag, in arrival order.
    std::vector<std::pair<MenuAction, int>> received;
};

class MainMenuTest : public ::testing::Test {
protected:
    void SetUp() override {
        MainMenuBuilder::install();
        ResponderChain::setApplicationDelegate(&delegate);
    }
    // The delegate is a fixture member, so its pointer is cleared from the chain before the
    // fixture, and the delegate with it, is destroyed.
    void TearDown() override { ResponderChain::setApplicationDelegate(nullptr); }

    // A shown, active window with the main menu and `controller` as its controller.
    std::unique_ptr<QMainWindow> openWindow(MenuResponder* controller, const QString& title = QStringLiteral("W"),
                                            QWidget* content = new QLineEdit) {
        // The default content is a new text field, owned by the window once set as its central
        // widget.
        auto window = std::make_unique<QMainWindow>();
        window->setWindowTitle(title);
        window->setCentralWidget(content);
        MainMenuBuilder::attach(window.get(), controller);
        window->show();
        window->activateWindow();
        // EXPECT rather than ASSERT, since gtest's ASSERT cannot be used in a function that
        // returns a value.
        EXPECT_TRUE(QTest::qWaitForWindowActive(window.get()));
        // Focus is cleared so the text field does not take the editing commands first; tests focus
        // it on purpose when they need it.
        window->centralWidget()->clearFocus();
        return window;
    }

    // Whether each titled item of `menu` is enabled while the menu is open.
    static std::vector<bool> enabledWhileOpen(QMenu* menu, const std::vector<QString>& titles) {
        std::vector<bool> enabled;
        for (const QString& title : titles) {
            enabled.push_back(testing_support::enabledWhileOpen(menu, title));
        }
        return enabled;
    }

    // The last link of the chain answers only New Capture and New Date Shift.
    RecordingResponder delegate{{MenuAction::newCapture, MenuAction::newDateShift}};
};

TEST_F(MainMenuTest, EveryWindowShowsTheFiveMenus) {
    // Two windows are opened so each one is shown to carry all five menus.
    RecordingResponder controller({});
    const auto first = openWindow(&controller);
    const auto second = openWindow(&controller);
    for (QMainWindow* window : {first.get(), second.get()}) {
        QStringList titles;
        for (QAction* top : window->menuBar()->actions()) {
            titles << top->menu()->title();
        }
        EXPECT_EQ(titles, QStringList({"Quorvel", "File", "Edit", "Tools", "Window"}));
    }
}

TEST_F(MainMenuTest, ItemsAreEnabledOnlyWhenSomeLinkAnswers) {
    RecordingResponder controller({MenuAction::saveDocumentAs, MenuAction::undo});
    const auto window = openWindow(&controller);
    QMenu* file = menuTitled(*window, "File");
    QMenu* edit = menuTitled(*window, "Edit");

    // The controller, the window itself and the application delegate answer; nothing answers Copy.
    EXPECT_EQ(enabledWhileOpen(file, {"New Capture", "Save to Desktop", "Save As…", "Close"}),
              (std::vector<bool>{true, false, true, true}));
    EXPECT_EQ(enabledWhileOpen(edit, {"Undo", "Redo", "Copy", "Copy Image to Clipboard"}),
              (std::vector<bool>{true, false, false, false}));

    // A focused text field comes first and answers the editing commands.
    window->centralWidget()->setFocus();
    EXPECT_EQ(enabledWhileOpen(edit, {"Undo", "Redo", "Cut", "Copy", "Paste", "Select All"}),
              (std::vector<bool>(6, true)));
}

TEST_F(MainMenuTest, CommandsReachTheFirstLinkThatAnswers) {
    RecordingResponder controller({MenuAction::undo, MenuAction::selectTool});
    const auto window = openWindow(&controller);
    auto* field = static_cast<QLineEdit*>(window->centralWidget());

    // Undo and Arrow reach the controller, Arrow with tag 4, while New Capture passes every other
    // link until the delegate answers.
    item(menuTitled(*window, "Edit"), "Undo")->trigger();
    item(menuTitled(*window, "File"), "New Capture")->trigger();
    item(menuTitled(*window, "Tools"), "Arrow")->trigger();
    EXPECT_EQ(controller.received, (std::vector<std::pair<MenuAction, int>>{{MenuAction::undo, 0},
                                                                            {MenuAction::selectTool, 4}}));
    EXPECT_EQ(delegate.received, (std::vector<std::pair<MenuAction, int>>{{MenuAction::newCapture, 0}}));

    // With the text field focused, Undo and Select All go to it instead.
    controller.received.clear();
    field->setFocus();
    field->setText("abc");
    // Select All then Cut move the text to the clipboard through the field itself.
    item(menuTitled(*window, "Edit"), "Select All")->trigger();
    item(menuTitled(*window, "Edit"), "Cut")->trigger();
    EXPECT_EQ(field->text(), "");
    EXPECT_EQ(QApplication::clipboard()->text(), "abc");
    // Undo restores the text from the field's own history; the controller answers Undo but never
    // hears of it.
    item(menuTitled(*window, "Edit"), "Undo")->trigger();
    EXPECT_EQ(field->text(), "abc");
    EXPECT_TRUE(controller.received.empty());
}

TEST_F(MainMenuTest, KeyEquivalentsUseCtrlForCommandAndAltForOption) {
    RecordingResponder controller({MenuAction::selectTool, MenuAction::copyImage, MenuAction::saveDocument,
                                   MenuAction::saveDocumentAs});
    const auto window = openWindow(&controller);
    // In these expectations Ctrl with a digit selects the tool whose tag is one less, so Ctrl+3
    // gives 2 and Ctrl+1 gives 0.
    QTest::keyClick(window.get(), Qt::Key_3, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_1, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_C, Qt::ControlModifier | Qt::AltModifier);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier | Qt::ShiftModifier);
    EXPECT_EQ(controller.received,
              (std::vector<std::pair<MenuAction, int>>{{MenuAction::selectTool, 2},
                                                       {MenuAction::selectTool, 0},
                                                       {MenuAction::copyImage, 0},
                                                       {MenuAction::saveDocumentAs, 0},
                                                       {MenuAction::saveDocument, 0}}));
}

TEST_F(MainMenuTest, KeyEquivalentsStillWorkAfterAMenuShowedThemDisabled) {
    RecordingResponder controller({});
    const auto window = openWindow(&controller);
    QMenu* file = menuTitled(*window, "File");
    // Opening the menu while nothing answers shows Save As… disabled.
    EXPECT_EQ(enabledWhileOpen(file, {"Save As…"}), std::vector<bool>{false});

    // Once the controller answers, the shortcut reaches it even though the item was last shown
    // disabled.
    controller.answers.insert(MenuAction::saveDocumentAs);
    QTest::keyClick(window.get(), Qt::Key_S, Qt::ControlModifier);
    EXPECT_EQ(controller.received, (std::vector<std::pair<MenuAction, int>>{{MenuAction::saveDocumentAs, 0}}));
}

TEST_F(MainMenuTest, WindowMenuListsTheOpenWindowsAfterItsTwoItems) {
    RecordingResponder controller({});
    const auto first = openWindow(&controller, "First");
    const auto second = openWindow(&controller, "Second");
    const auto closed = openWindow(&controller, "Closed");
    // A closed window must drop out of the list.
    closed->close();
    // The active window is the one checked in the list.
    second->activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(second.get()));
    QMenu* menu = menuTitled(*second, "Window");
    for (int round = 0; round < 2; ++round) {  // the list is rebuilt, not appended to, each time
        // Emitting the signals by hand runs the list's rebuild without opening the menu on screen.
        emit menu->aboutToShow();
        QStringList titles;
        for (QAction* action : menu->actions()) {
            titles << (action->isSeparator() ? "-" : action->text());
        }
        EXPECT_EQ(titles, QStringList({"Minimize", "Bring All to Front", "-", "First", "Second"}));
        EXPECT_TRUE(item(menu, "Second")->isChecked());
        EXPECT_FALSE(item(menu, "First")->isChecked());
        emit menu->aboutToHide();
    }
}

TEST_F(MainMenuTest, EditingCommandsReachATextItemBeingEditedInAGraphicsView) {
    RecordingResponder controller({MenuAction::undo});
    // The view owns the scene, and the window owns the view once it becomes the central content.
    auto* view = new QGraphicsView;
    view->setScene(new QGraphicsScene(view));
    const auto window = openWindow(&controller, "W", view);
    auto* text = view->scene()->addText("hello");
    // Editable text makes the item the target of the editing commands while it has scene focus.
    text->setTextInteractionFlags(Qt::TextEditorInteraction);
    view->setFocus();
    view->scene()->setFocusItem(text);

    QMenu* edit = menuTitled(*window, "Edit");
    item(edit, "Select All")->trigger();
    item(edit, "Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "hello");
    QApplication::clipboard()->setText("bye");
    item(edit, "Paste")->trigger();
    EXPECT_EQ(text->toPlainText(), "bye");
    // Undo reverts the paste in the item's own document and does not reach the controller, which
    // answers Undo.
    item(edit, "Undo")->trigger();
    EXPECT_EQ(text->toPlainText(), "hello");
    EXPECT_TRUE(controller.received.empty());

    // Once the item no longer edits, the controller answers Undo again.
    text->setTextInteractionFlags(Qt::NoTextInteraction);
    item(edit, "Undo")->trigger();
    EXPECT_EQ(controller.received.size(), 1u);
}

TEST_F(MainMenuTest, HideQuorvelHidesEveryWindowUntilTheApplicationIsActivatedAgain) {
    RecordingResponder controller({});
    const auto first = openWindow(&controller);
    const auto second = openWindow(&controller);
    // Triggered from the second window's menu, yet both windows hide.
    item(menuTitled(*second, "Quorvel"), "Hide Quorvel")->trigger();
    EXPECT_FALSE(first->isVisible());
    EXPECT_FALSE(second->isVisible());

    // Opening and activating a new window brings the hidden ones back, but not at once, hence the
    // wait.
    const auto third = openWindow(&controller);
    EXPECT_TRUE(QTest::qWaitFor([&] { return first->isVisible() && second->isVisible(); }));
}

}  // namespace
}  // namespace quorvel
