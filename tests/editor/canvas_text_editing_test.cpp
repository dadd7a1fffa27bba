/*
 * Drives the text tool of a canvas opened at scale 2 on a 1600 × 1000 picture, checking how a text
 * annotation is created, typed into, fitted, committed, abandoned and restyled. Each test clicks
 * with mouseDown to open an editor, then feeds keys through the scene so they arrive as they would
 * in use. The editor overlay is reached through textView, which is null while no edit is open.
 * Sizes are checked against fittingHeight at the same scale, so the annotation's rectangle and the
 * overlay's layout must agree.
 */
#include "canvas_fixture.h"

#include "editor/annotation_drawing.h"
#include "editor/annotation_text_item.h"

#include <QApplication>
#include <QGraphicsScene>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

#include <cmath>

namespace quorvel {
namespace {

using Kind = Annotation::Kind;

class CanvasTextEditingTest : public testing_support::CanvasFixture {
protected:
    // The 2 is the scale that every fittingHeight call here also gets, and it doubles the editor's
    // font: a 48-point annotation shows at 96.
    CanvasTextEditingTest() : CanvasFixture(testing_support::filledImage(1600, 1000), 2) {
        canvas->setTool(ToolKind::text);
    }

    // Sends a key press that carries `text` and no key code straight to the editor overlay, so it
    // goes in as typed text. With no edit open, the assertion records a failure and returns from
    // this helper.
    void type(const QString& text) {
        ASSERT_NE(canvas->textView(), nullptr);
        QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, text);
        view.scene()->sendEvent(canvas->textView(), &press);
    }
    // Unlike type, this goes to whichever item has focus, so a key reaches the editor while one is
    // open and the canvas after it closes.
    void press(Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        view.scene()->sendEvent(view.scene()->focusItem(), &event);
    }
};

TEST_F(CanvasTextEditingTest, NewTextBoxGrowsDownwardAsItWraps) {
    canvas->mouseDown({{100, 100}});
    ASSERT_EQ(canvas->annotations.size(), 1u);
    const AnnotationPtr a = canvas->annotations.front();
    EXPECT_EQ(canvas->selected(), a);
    EXPECT_EQ(canvas->editingAnnotation(), a);
    EXPECT_EQ(view.scene()->focusItem(), canvas->textView());
    EXPECT_DOUBLE_EQ(a->normalizedRect().width, 480);
    // One line's minimum is font size 24 × scale 2 × 1.4 = 67.2, the same product the style test
    // builds from 48.
    EXPECT_DOUBLE_EQ(a->normalizedRect().height, 67.2);

    type("word ");
    EXPECT_EQ(a->text, "word ");
    EXPECT_DOUBLE_EQ(a->normalizedRect().height, 67.2);  // one line: never shorter than that
    for (int i = 0; i < 12; ++i) {
        type("word ");
    }
    EXPECT_DOUBLE_EQ(a->normalizedRect().width, 480);
    EXPECT_EQ(a->p1, (Point{100, 100}));
    EXPECT_GT(a->normalizedRect().height, 120);
    // After thirteen words the text wraps, and the box grows past 120 to exactly its fitted
    // height, with p1 held where it was clicked.
    EXPECT_DOUBLE_EQ(a->normalizedRect().height, fittingHeight(*a, 2));

    // The overlay wraps exactly where the drawn text will.
    const double overlayText = canvas->textView()->document()->size().height() - 4;
    EXPECT_DOUBLE_EQ(std::ceil(overlayText) + 8, fittingHeight(*a, 2));
}

TEST_F(CanvasTextEditingTest, AbandonedNewTextLeavesNoTrace) {
    canvas->setTool(ToolKind::rectangle);
    drag({10, 10}, {100, 100});
    canvas->undo();
    // The undone rectangle leaves one redo step, which creating the text must clear.
    ASSERT_EQ(redoSteps(), 1u);
    canvas->setTool(ToolKind::text);
    canvas->mouseDown({{100, 100}});
    // Counts restart here so that only what the ending click causes is seen: one change and no
    // undo step.
    resetCounts();
    canvas->mouseDown({{500, 500}});  // a click elsewhere only ends the edit
    EXPECT_TRUE(canvas->annotations.empty());
    EXPECT_EQ(canvas->textView(), nullptr);
    EXPECT_EQ(canvas->selected(), nullptr);
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(redoSteps(), 0u);  // cleared by the text's creation, and stays cleared
    EXPECT_EQ(changes, 1);
}

TEST_F(CanvasTextEditingTest, CommittedTextKeepsItsSpacesButBlankTextGoes) {
    struct Case {
        QString typed;
        bool kept;
    };
    // Spaces and trailing newlines around real text are kept as typed. Text of only spaces and
    // newlines, or nothing at all, is removed on commit.
    const Case cases[] = {{"  word  ", true}, {"line\n\n", true}, {"   \n  \n", false}, {"", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.typed.toStdString());
        canvas->annotations.clear();
        canvas->mouseDown({{100, 100}});
        canvas->textView()->textCursor().insertText(c.typed);
        const AnnotationPtr a = canvas->annotations.front();
        // The first commit ends the open edit and reports true; with nothing left open, the second
        // reports false.
        EXPECT_TRUE(canvas->commitTextEditing());
        EXPECT_FALSE(canvas->commitTextEditing());
        ASSERT_EQ(canvas->annotations.size(), c.kept ? 1u : 0u);
        if (c.kept) {
            EXPECT_EQ(a->text, c.typed.toStdString());
            // Fitted to the text with no one-line minimum.
            EXPECT_DOUBLE_EQ(a->normalizedRect().height, fittingHeight(*a, 2));
        }
    }
}

TEST_F(CanvasTextEditingTest, EscapeEndsTheEditAndKeepsTheText) {
    canvas->mouseDown({{100, 100}});
    type("kept");
    press(Qt::Key_Escape);
    ASSERT_EQ(canvas->annotations.size(), 1u);
    EXPECT_EQ(canvas->annotations.front()->text, "kept");
    EXPECT_EQ(canvas->textView(), nullptr);
    EXPECT_EQ(view.scene()->focusItem(), canvas);
    EXPECT_NE(canvas->selected(), nullptr);
    press(Qt::Key_Escape);  // now the canvas's: deselects
    EXPECT_EQ(canvas->selected(), nullptr);
}

TEST_F(CanvasTextEditingTest, DoubleClickEditsAnExistingText) {
    const AnnotationPtr a = add(Kind::text, {100, 100}, {120, 160}, "abc");
    canvas->setTool(ToolKind::select);
    canvas->pushUndo();
    // The second field is the click count: a double click with the select tool opens the existing
    // text for editing.
    canvas->mouseDown({{110, 120}, 2});
    ASSERT_EQ(canvas->editingAnnotation(), a);
    EXPECT_EQ(canvas->selected(), a);
    EXPECT_EQ(canvas->textView()->textCursor().position(), 3);  // after the last character
    EXPECT_FALSE(canvas->textView()->textCursor().hasSelection());
    EXPECT_DOUBLE_EQ(a->normalizedRect().width, 40);  // widened to the minimum

    // Emptied, it is removed without an undo step of its own.
    QTextCursor all = canvas->textView()->textCursor();
    all.select(QTextCursor::Document);
    all.removeSelectedText();
    canvas->commitTextEditing();
    EXPECT_TRUE(canvas->annotations.empty());
    EXPECT_EQ(canvas->selected(), nullptr);
    // The one remaining undo step is the one pushed before the double click.
    EXPECT_EQ(undoSteps(), 1u);
}

TEST_F(CanvasTextEditingTest, UndoEndsTheEditFirst) {
    canvas->mouseDown({{100, 100}});
    type("first");
    canvas->mouseDown({{100, 400}});  // ends the edit only
    EXPECT_EQ(canvas->annotations.size(), 1u);
    canvas->mouseDown({{100, 400}});
    type("second");
    // With the second text still open, undo must close it before stepping back, so only the first
    // text remains.
    canvas->undo();
    ASSERT_EQ(canvas->annotations.size(), 1u);
    EXPECT_EQ(canvas->annotations.front()->text, "first");
    EXPECT_EQ(canvas->textView(), nullptr);
}

TEST_F(CanvasTextEditingTest, StyleChangesReachTheOpenEditor) {
    canvas->mouseDown({{100, 100}});
    type("styled");
    canvas->setFontSize(48);
    canvas->setStrokeColor(SystemColor::green);
    const AnnotationPtr a = canvas->annotations.front();
    EXPECT_EQ(a->fontSize, 48);
    EXPECT_DOUBLE_EQ(canvas->textView()->document()->defaultFont().pointSizeF(), 96);
    EXPECT_EQ(canvas->textView()->defaultTextColor(), QColor(0x28, 0xCD, 0x41));
    // The box takes the fitted height but never less than one line at the new size: 48 × 2 × 1.4 =
    // 134.4.
    EXPECT_DOUBLE_EQ(a->normalizedRect().height, std::max(fittingHeight(*a, 2), 48 * 2 * 1.4));
}

}  // namespace
}  // namespace quorvel
