#include "editor_window_fixture.h"

#include "app/responder_chain.h"
#include "editor/annotation_text_item.h"

#include <QClipboard>
#include <QMainWindow>
#include <QMenu>

namespace quorvel {
namespace {

using testing_support::EditorWindowFixture;
using testing_support::enabledWhileOpen;
using testing_support::menuItem;
using testing_support::menuTitled;
using EditorMenuTest = EditorWindowFixture;

const QStringList editorItems[] = {
    {"File", "Save to Desktop"}, {"File", "Save As…"},    {"Edit", "Undo"},       {"Edit", "Redo"},
    {"Edit", "Copy Image to Clipboard"}, {"Edit", "Delete All Annotations"}, {"Tools", "Ellipse"}, {"Tools", "Zoom In"},
    {"Tools", "Zoom Out"}, {"Tools", "Actual Size"},
};

TEST_F(EditorMenuTest, EditorCommandsAreEnabledOnlyWhileAnEditorIsTheActiveWindow) {
    // Another application window, like the Date Shift window, shows the same menus but answers none
    // of the editor's commands.
    QMainWindow other;
    MainMenuBuilder::attach(&other, nullptr);
    other.show();
    other.activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&other));
    for (const QStringList& entry : editorItems) {
        EXPECT_FALSE(enabledWhileOpen(menuTitled(other, entry[0]), entry[1])) << entry.join(" > ").toStdString();
    }
    EXPECT_TRUE(enabledWhileOpen(menuTitled(other, "File"), "Close"));

    EditorWindowController* editor = openEditor();
    for (const QStringList& entry : editorItems) {
        EXPECT_TRUE(enabledWhileOpen(menuTitled(*editor, entry[0]), entry[1])) << entry.join(" > ").toStdString();
    }
    for (const char* title : {"Cut", "Copy", "Paste"}) {
        EXPECT_FALSE(enabledWhileOpen(menuTitled(*editor, "Edit"), title)) << title;  // the canvas is no text view
    }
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
    const std::size_t steps = canvas->history().undoStack().size();
    menuItem(edit, "Undo")->trigger();  // the typing's own undo, not the canvas's
    EXPECT_NE(canvas->textView()->toPlainText(), "label");
    EXPECT_EQ(canvas->history().undoStack().size(), steps);
}

TEST_F(EditorMenuTest, MenuCommandsActOnTheActiveEditor) {
    EditorWindowController* first = openEditor();
    EditorWindowController* second = openEditor();
    ASSERT_EQ(QApplication::activeWindow(), second);
    menuItem(menuTitled(*second, "Tools"), "Arrow")->trigger();
    menuItem(menuTitled(*second, "Tools"), "Zoom In")->trigger();
    EXPECT_EQ(second->canvas()->tool(), ToolKind::arrow);
    EXPECT_DOUBLE_EQ(second->scrollView()->magnification(), 1.25);
    EXPECT_EQ(first->canvas()->tool(), ToolKind::rectangle);

    QTest::keyClick(second, Qt::Key_W, Qt::ControlModifier);
    EXPECT_EQ(EditorWindowController::openEditors(), std::vector<EditorWindowController*>{first});
}

}  // namespace
}  // namespace quorvel
