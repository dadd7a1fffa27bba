/*
 * Checks that editor commands live only in the menus of editor windows, that Undo and Redo follow
 * the canvas history like the toolbar's Undo, that text-editing commands reach a text being typed,
 * and that menu items act on the active editor. Enabled states are read with enabledWhileOpen and
 * items are triggered directly.
 */
#include "editor_window_fixture.h"

#include "editor/annotation_text_item.h"
#include "ui/responder_chain.h"

#include <QClipboard>
#include <QMainWindow>
#include <QMenu>
#include <QToolButton>

namespace quorvel {
namespace {

using testing_support::EditorWindowFixture;
using testing_support::enabledWhileOpen;
using testing_support::menuItem;
using testing_support::menuTitled;
using EditorMenuTest = EditorWindowFixture;

// Each entry is a menu title followed by an item title.
const QStringList editorItems[] = {
    {"File", "Save to Desktop"},         {"File", "Save As…"},     {"Edit", "Copy Image to Clipboard"},
    {"Edit", "Delete All Annotations"}, {"Tools", "Ellipse"},     {"View", "Zoom In"},
    {"View", "Zoom Out"},               {"View", "Actual Size"},  {"View", "Zoom to Fit"},
};

TEST_F(EditorMenuTest, EditorCommandsAreInTheEditorsMenusOnlyAndEnabledThere) {
    // Another application window, like the Date Shift window, answers none of the editor's commands
    // and does not show them.
    QMainWindow other;
    // A plain window with the shared menu bar: for each entry, either its menu is absent or the
    // item is.
    MainMenuBuilder::attach(&other, nullptr);
    for (const QStringList& entry : editorItems) {
        QMenu* menu = menuTitled(other, entry[0]);
        EXPECT_TRUE(menu == nullptr || menuItem(menu, entry[1]) == nullptr) << entry.join(" > ").toStdString();
    }

    EditorWindowController* editor = openEditor();
    for (const QStringList& entry : editorItems) {
        EXPECT_TRUE(enabledWhileOpen(menuTitled(*editor, entry[0]), entry[1])) << entry.join(" > ").toStdString();
    }
    for (const char* title : {"Cut", "Copy", "Paste"}) {
        EXPECT_FALSE(enabledWhileOpen(menuTitled(*editor, "Edit"), title)) << title;  // the canvas is no text view
    }
}

TEST_F(EditorMenuTest, UndoAndRedoAreEnabledLikeTheToolbarsUndoByTheCanvasHistory) {
    EditorWindowController* editor = openEditor();
    QMenu* edit = menuTitled(*editor, "Edit");
    const auto states = [&] {
        return std::vector<bool>{enabledWhileOpen(edit, "Undo"), enabledWhileOpen(edit, "Redo"),
                                 editor->undoButton()->isEnabled()};
    };
    // With an empty history, both menu items and the toolbar button are off.
    EXPECT_EQ(states(), (std::vector<bool>{false, false, false}));
    QTest::keyClick(editor, Qt::Key_Z, Qt::ControlModifier);  // nothing to undo: no step appears from nowhere
    EXPECT_TRUE(editor->canvas()->history().redoStack().empty());

    // A drawn rectangle turns Undo on; undoing moves the step to Redo, and redoing moves it back.
    editor->canvas()->mouseDown({{10, 10}});
    editor->canvas()->mouseDragged({{60, 50}});
    editor->canvas()->mouseUp({{60, 50}});
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true}));
    menuItem(edit, "Undo")->trigger();
    EXPECT_EQ(states(), (std::vector<bool>{false, true, false}));
    menuItem(edit, "Redo")->trigger();
    EXPECT_EQ(states(), (std::vector<bool>{true, false, true}));
}

TEST_F(EditorMenuTest, TextCommandsReachATextBeingTypedOnTheCanvas) {
    EditorWindowController* editor = openEditor();
    CanvasView* canvas = editor->canvas();
    startTyping(*editor, {30, 30});
    QTest::keyClicks(editor->scrollView(), "label");
    QMenu* edit = menuTitled(*editor, "Edit");
    for (const char* title : {"Cut", "Copy", "Paste", "Select All", "Undo"}) {
        EXPECT_TRUE(enabledWhileOpen(edit, title)) << title;
    }

    menuItem(edit, "Select All")->trigger();
    menuItem(edit, "Copy")->trigger();
    EXPECT_EQ(QApplication::clipboard()->text(), "label");
    // Counted to show that Undo went to the text edit and left the canvas history alone.
    const std::size_t steps = canvas->history().undoStack().size();
    menuItem(edit, "Undo")->trigger();  // the typing's own undo, not the canvas's
    EXPECT_NE(canvas->textView()->toPlainText(), "label");
    EXPECT_EQ(canvas->history().undoStack().size(), steps);
}

TEST_F(EditorMenuTest, MenuCommandsActOnTheActiveEditor) {
    EditorWindowController* first = openEditor();
    EditorWindowController* second = openEditor();
    // Menu items target the active editor, so the second one must hold focus.
    ASSERT_EQ(QApplication::activeWindow(), second);
    menuItem(menuTitled(*second, "Tools"), "Arrow")->trigger();
    menuItem(menuTitled(*second, "View"), "Zoom In")->trigger();
    EXPECT_EQ(second->canvas()->tool(), ToolKind::arrow);
    // One Zoom In step from 1 gives 1.25, while the first editor keeps the starting Rectangle
    // tool.
    EXPECT_DOUBLE_EQ(second->scrollView()->magnification(), 1.25);
    EXPECT_EQ(first->canvas()->tool(), ToolKind::rectangle);

    // Ctrl+W closes only the active editor.
    QTest::keyClick(second, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(EditorWindowController::openEditors(), std::vector<EditorWindowController*>{first});
}

}  // namespace
}  // namespace quorvel
