/*
 * Exercises CanvasView editing through the fixture's synthetic mouse and key events. It covers
 * creating shapes with the drawing tools, selecting, moving and resizing with the select tool,
 * shift constraints, handle hit areas under zoom, text box resizing, key nudges, deletion, style
 * changes and the undo history. Most tests compare undoSteps, redoSteps and the counted change and
 * selection notices before and after an action, so each action must add exactly one undo step and
 * one change notice, or none when nothing happens.
 */
#include "canvas_fixture.h"

#include <QApplication>
#include <QTest>

namespace quorvel {
namespace {

using Kind = Annotation::Kind;
using testing_support::CanvasFixture;

class CanvasEditingTest : public CanvasFixture {};

// Compares with a 0.05 tolerance because snapped and shift-constrained points come from square
// roots and trigonometry.
void expectPoint(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 0.05);
    EXPECT_NEAR(actual.y, expected.y, 0.05);
}

TEST_F(CanvasEditingTest, CreatingShapesByDragging) {
    struct Case {
        const char* title;
        ToolKind tool;
        Point from, to;
        bool shift;
        bool kept;
        Point p1, p2;
    };
    // A box narrower or shorter than 4 is discarded, and so is a line shorter than 4. With shift,
    // a box becomes a square whose side is the larger of the two, placed towards the pointer: from
    // (10, 10) to (0, 40) the side is 30, so the square runs from x -20 to 10. A shifted line
    // keeps its length, hypot(100, 30) ≈ 104.4. An arrow from (100, 100) towards (150, 140) is
    // about 64.03 long, so at 45° each leg is 64.03 × √½ ≈ 45.28.
    const Case cases[] = {
        {"rectangle 3 wide is dropped", ToolKind::rectangle, {10, 10}, {13, 110}, false, false, {}, {}},
        {"rectangle 100 wide but 3 high is dropped", ToolKind::rectangle, {10, 10}, {110, 13}, false, false, {}, {}},
        {"rectangle 4 × 4 stays", ToolKind::rectangle, {10, 10}, {14, 14}, false, true, {10, 10}, {14, 14}},
        {"dragged up-left is normalized", ToolKind::ellipse, {50, 60}, {20, 30}, false, true, {20, 30}, {50, 60}},
        {"shift makes a square on the pointer's side", ToolKind::rectangle, {10, 10}, {30, 15}, true, true, {10, 10}, {30, 30}},
        {"shift square to the left", ToolKind::rectangle, {10, 10}, {0, 40}, true, true, {-20, 10}, {10, 40}},
        {"line shorter than 4 is dropped", ToolKind::line, {0, 0}, {3, 2}, false, false, {}, {}},
        {"line of 4 stays", ToolKind::line, {0, 0}, {4, 0}, false, true, {0, 0}, {4, 0}},
        {"shift snaps a line to 0° keeping its length", ToolKind::line, {0, 0}, {100, 30}, true, true, {0, 0}, {104.4, 0}},
        {"shift snaps an arrow to 45°", ToolKind::arrow, {100, 100}, {150, 140}, true, true, {100, 100}, {145.28, 145.28}},
        {"arrows are not normalized", ToolKind::arrow, {50, 60}, {20, 30}, false, true, {50, 60}, {20, 30}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        // Clearing the vector directly bypasses the history, which is why each case measures its
        // steps against stepsBefore.
        canvas->annotations.clear();
        canvas->setTool(c.tool);
        const std::size_t stepsBefore = undoSteps();
        resetCounts();
        drag(c.from, c.to, c.shift);
        // A finished creation leaves nothing selected and no drag in progress.
        EXPECT_EQ(canvas->selected(), nullptr);
        EXPECT_TRUE(std::holds_alternative<std::monostate>(canvas->dragMode()));
        if (!c.kept) {
            EXPECT_TRUE(canvas->annotations.empty());
            EXPECT_EQ(undoSteps(), stepsBefore);
            EXPECT_EQ(changes, 0);
            continue;
        }
        ASSERT_EQ(canvas->annotations.size(), 1u);
        const Annotation& a = *canvas->annotations.front();
        EXPECT_EQ(a.kind, *kindForTool(c.tool));
        expectPoint(a.p1, c.p1);
        expectPoint(a.p2, c.p2);
        // New annotations take the canvas's default style, red at width 3, not the blue that the
        // fixture's add uses.
        EXPECT_EQ(a.color, SystemColor::red);
        EXPECT_EQ(a.lineWidth, 3);
        EXPECT_EQ(undoSteps(), stepsBefore + 1);
        EXPECT_EQ(changes, 1);
    }
}

// With a drawing tool, a click creates no shape but still clears the redo stack.
TEST_F(CanvasEditingTest, PlainClickCreatesNothingButStillEndsRedo) {
    drag({10, 10}, {100, 100});
    canvas->undo();
    ASSERT_EQ(redoSteps(), 1u);
    ASSERT_EQ(undoSteps(), 0u);
    click({200, 200});
    EXPECT_TRUE(canvas->annotations.empty());
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(redoSteps(), 0u);
}

TEST_F(CanvasEditingTest, SelectingAndMovingWithShift) {
    const auto rectangle = add(Kind::rectangle, {100, 100}, {200, 200});
    canvas->setTool(ToolKind::select);
    struct Case {
        Point delta;
        Point expectedMove;
    };
    // With shift, a move keeps only the larger axis of the delta. In a tie such as (12, -12), the
    // vertical axis is kept.
    const Case cases[] = {{{12, -12}, {0, -12}}, {{13, -12}, {13, 0}}, {{-5, 30}, {0, 30}}};
    for (const auto& c : cases) {
        const Point p1 = rectangle->p1;
        const Point grab{100, 130};  // the left edge, away from the handles
        resetCounts();
        const std::size_t stepsBefore = undoSteps();
        canvas->mouseDown({grab});
        // Both drag events carry shift, so the constraint is applied at the half-way point and
        // again at the end.
        canvas->mouseDragged({grab + c.delta * 0.5, 1, true});
        canvas->mouseDragged({grab + c.delta, 1, true});
        canvas->mouseUp({grab + c.delta});
        expectPoint(rectangle->p1, p1 + c.expectedMove);
        EXPECT_EQ(canvas->selected(), rectangle);
        EXPECT_EQ(undoSteps(), stepsBefore + 1);  // one step for the whole drag
        EXPECT_EQ(changes, 1);
        // Move it back for the next case; undo would replace the object.
        rectangle->p1 = p1;
        rectangle->p2 = p1 + Point{100, 100};
    }
    EXPECT_EQ(selectionChanges, 0);  // already selected after the first case

    click({150, 150});  // the interior of a rectangle does not hit it
    EXPECT_EQ(canvas->selected(), nullptr);
    EXPECT_EQ(selectionChanges, 1);
}

// The selected annotation's handles are hit-tested before annotations drawn above it, so the lower
// rectangle's corner wins.
TEST_F(CanvasEditingTest, SelectionHandlesWinOverAnnotationsOnTop) {
    const auto below = add(Kind::rectangle, {100, 100}, {200, 200});
    const auto above = add(Kind::rectangle, {150, 150}, {300, 300});
    canvas->setTool(ToolKind::select);
    canvas->select(below);
    // (200, 200) is below's bottom-right handle, and on above's outline too.
    drag({200, 200}, {250, 260});
    EXPECT_EQ(canvas->selected(), below);
    EXPECT_EQ(below->p2, (Point{250, 260}));
    EXPECT_EQ(above->p1, (Point{150, 150}));
    // Past the opposite corner the box flips and stays normalized.
    drag({250, 260}, {50, 40});
    EXPECT_EQ(below->p1, (Point{50, 40}));
    EXPECT_EQ(below->p2, (Point{100, 100}));
}

TEST_F(CanvasEditingTest, HandleGrabAreaFollowsTheZoom) {
    const auto a = add(Kind::rectangle, {100, 100}, {200, 200});
    // The grab area reaches 8 screen points from a handle in each axis. At magnification 1, (108,
    // 92) is 8 from the corner (100, 100) and hits handle 0, while (109, 100) is 9 away and
    // misses.
    EXPECT_EQ(canvas->handleIndex({108, 92}, *a), 0);
    EXPECT_EQ(canvas->handleIndex({109, 100}, *a), std::nullopt);
    view.setMagnification(0.5);  // 8 screen points are 16 canvas pixels
    EXPECT_EQ(canvas->handleIndex({116, 116}, *a), 0);
    // (150, 100) is the top-middle handle, and (150, 116) is 16 canvas pixels from it, which is
    // still within reach at this zoom.
    EXPECT_EQ(canvas->handleIndex({150, 116}, *a), 1);
    view.setMagnification(4);
    // At magnification 4 the area shrinks to 2 canvas pixels, so a point 3 away misses.
    EXPECT_EQ(canvas->handleIndex({103, 100}, *a), std::nullopt);
    // Magnification is clamped to the range 0.1 to 8.
    view.setMagnification(0.01);
    EXPECT_DOUBLE_EQ(view.magnification(), 0.1);
    view.setMagnification(20);
    EXPECT_DOUBLE_EQ(view.magnification(), 8);
}

TEST_F(CanvasEditingTest, ResizingLineEndsWithShift) {
    const auto line = add(Kind::line, {100, 100}, {200, 100});
    canvas->setTool(ToolKind::select);
    canvas->select(line);
    drag({100, 100}, {105, 190}, true);  // p1 snaps to 135° around p2, keeping its distance
    EXPECT_EQ(line->p2, (Point{200, 100}));
    // p1 is dragged to (105, 190), an offset of (-95, 90) from p2, or about 136.5°. It snaps to
    // 135°, so each leg is the distance hypot(95, 90) times √½.
    const double leg = std::hypot(95, 90) * std::sqrt(0.5);
    expectPoint(line->p1, {200 - leg, 100 + leg});
    // Without shift, the dragged end follows the pointer exactly.
    drag({200, 100}, {260, 105});
    EXPECT_EQ(line->p2, (Point{260, 105}));
}

TEST_F(CanvasEditingTest, TextCornersScaleTheFontAndSidesOnlyTheWidth) {
    const auto text = add(Kind::text, {100, 100}, {400, 150}, "Some words to wrap");
    text->fontSize = 10;
    canvas->setTool(ToolKind::select);
    canvas->select(text);
    drag({400, 150}, {400, 200});  // corner: height doubles
    EXPECT_DOUBLE_EQ(text->fontSize, 20);
    text->p2 = {400, 150};
    text->fontSize = 10;
    drag({400, 150}, {400, 125});  // corner: height halves, but never below 6 points
    EXPECT_DOUBLE_EQ(text->fontSize, 6);

    canvas->setFontSize(24);  // refits the selected box to one line
    const double wideHeight = text->normalizedRect().height;
    const Point rightMiddle{text->p2.x, (text->p1.y + text->p2.y) / 2};
    canvas->mouseDown({rightMiddle});
    // Dragging the right-middle handle changes only the width. The pointer's y of 999 is ignored
    // and the font size stays the same.
    canvas->mouseDragged({{160, 999}});
    canvas->mouseDragged({{160, 999}});  // the height is measured at the width before each event
    canvas->mouseUp({{160, 999}});
    EXPECT_DOUBLE_EQ(text->fontSize, 24);
    EXPECT_DOUBLE_EQ(text->p2.x, 160);
    EXPECT_GT(text->normalizedRect().height, wideHeight);  // the height follows the wrapped text
}

// A double click on a shape's outline selects it as a single click would and does not open a text
// editor.
TEST_F(CanvasEditingTest, DoubleClickOnAShapeSelectsAndStartsAMove) {
    const auto rectangle = add(Kind::rectangle, {100, 100}, {300, 300});
    canvas->setTool(ToolKind::select);
    click({100, 200}, 1);
    click({100, 200}, 2);
    EXPECT_EQ(canvas->selected(), rectangle);
    EXPECT_EQ(rectangle->p1, (Point{100, 100}));
    EXPECT_EQ(undoSteps(), 2u);  // one per click
    EXPECT_EQ(canvas->textView(), nullptr);
}

TEST_F(CanvasEditingTest, Keys) {
    const auto a = add(Kind::rectangle, {100, 100}, {200, 200});
    // Arrow and delete keys return true even with nothing selected, while an unhandled key returns
    // false so it can be handled elsewhere.
    EXPECT_TRUE(canvas->keyDown(CanvasKey::left, false));  // nothing selected: swallowed, nothing done
    EXPECT_FALSE(canvas->keyDown(CanvasKey::other, false));
    EXPECT_TRUE(canvas->keyDown(CanvasKey::deleteBackward, false));
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(changes, 0);

    canvas->select(a);
    // An arrow key moves by 1 pixel, or by 10 with shift. So x goes 100 - 1 + 10 = 109 and y goes
    // 100 + 10 - 1 = 109, with one undo step per key.
    canvas->keyDown(CanvasKey::left, false);
    canvas->keyDown(CanvasKey::down, true);
    canvas->keyDown(CanvasKey::up, false);
    canvas->keyDown(CanvasKey::right, true);
    EXPECT_EQ(a->p1, (Point{109, 109}));
    EXPECT_EQ(a->p2, (Point{209, 209}));
    EXPECT_EQ(undoSteps(), 4u);
    EXPECT_EQ(changes, 4);

    canvas->keyDown(CanvasKey::escape, false);
    EXPECT_EQ(canvas->selected(), nullptr);
    canvas->select(a);
    resetCounts();
    // Deleting the selection also clears it, which raises one selection notice and one change
    // notice.
    canvas->keyDown(CanvasKey::deleteForward, false);
    EXPECT_TRUE(canvas->annotations.empty());
    EXPECT_EQ(canvas->selected(), nullptr);
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(changes, 1);
    EXPECT_EQ(undoSteps(), 5u);
}

TEST_F(CanvasEditingTest, UndoKeepsAHundredSteps) {
    const auto a = add(Kind::rectangle, {100, 100}, {200, 200});
    canvas->select(a);
    // After 101 one-pixel moves p1.x is 201, but the history keeps only the latest 100 steps.
    for (int i = 0; i < 101; ++i) {
        canvas->keyDown(CanvasKey::right, false);
    }
    EXPECT_EQ(undoSteps(), 100u);
    for (int i = 0; i < 100; ++i) {
        canvas->undo();
    }
    // The oldest step fell out: the rectangle stays one pixel to the right.
    EXPECT_EQ(canvas->annotations.front()->p1, (Point{101, 100}));
    EXPECT_EQ(redoSteps(), 100u);
    canvas->undo();  // beeps and changes nothing
    EXPECT_EQ(canvas->annotations.front()->p1, (Point{101, 100}));
    EXPECT_EQ(redoSteps(), 100u);
}

TEST_F(CanvasEditingTest, UndoAndRedoRestoreCopiesAndDeselect) {
    const auto a = add(Kind::rectangle, {100, 100}, {200, 200});
    canvas->select(a);
    canvas->keyDown(CanvasKey::right, true);
    resetCounts();
    canvas->undo();
    ASSERT_EQ(canvas->annotations.size(), 1u);
    // Undo rebuilds the annotations from stored copies, so earlier pointers no longer refer to the
    // canvas's objects, and the selection is cleared.
    EXPECT_NE(canvas->annotations.front(), a);  // a new object
    EXPECT_EQ(canvas->annotations.front()->p1, (Point{100, 100}));
    EXPECT_EQ(canvas->selected(), nullptr);
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(changes, 1);

    canvas->redo();
    EXPECT_EQ(canvas->annotations.front()->p1, (Point{110, 100}));
    EXPECT_EQ(undoSteps(), 1u);
    canvas->redo();  // nothing left: beeps
    EXPECT_EQ(undoSteps(), 1u);

    canvas->undo();
    canvas->select(canvas->annotations.front());
    canvas->keyDown(CanvasKey::up, false);  // a new edit
    EXPECT_EQ(redoSteps(), 0u);
}

TEST_F(CanvasEditingTest, StyleChangesRestyleTheSelection) {
    canvas->setStrokeColor(SystemColor::green);  // nothing selected: only the next annotation
    EXPECT_EQ(undoSteps(), 0u);
    const auto line = add(Kind::line, {0, 0}, {100, 100});
    canvas->setLineWidth(8);
    canvas->select(line);
    resetCounts();
    canvas->setStrokeColor(SystemColor::orange);
    EXPECT_EQ(line->color, SystemColor::orange);
    EXPECT_EQ(line->lineWidth, 8);  // the current width comes with the colour
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(changes, 1);
    canvas->setStrokeColor(SystemColor::orange);  // one step per call, even without a change
    EXPECT_EQ(undoSteps(), 2u);

    const auto text = add(Kind::text, {10, 10}, {400, 300}, "Hello");
    text->fontSize = 64;
    canvas->select(text);
    canvas->setStrokeColor(SystemColor::purple);
    // Restyling a text also applies the canvas's current font size, 24 here, and refits its height
    // while keeping the width and top-left corner.
    EXPECT_EQ(text->fontSize, 24);  // the canvas's font size
    EXPECT_EQ(text->p1, (Point{10, 10}));
    EXPECT_EQ(text->p2.x, 400);
    EXPECT_LT(text->p2.y, 100);  // refitted to one line
}

TEST_F(CanvasEditingTest, ClearAll) {
    // Clearing an empty canvas adds no step and sends no notice.
    canvas->clearAll();
    EXPECT_EQ(undoSteps(), 0u);
    EXPECT_EQ(changes, 0);
    canvas->select(add(Kind::rectangle, {0, 0}, {50, 50}));
    resetCounts();
    canvas->clearAll();
    EXPECT_TRUE(canvas->annotations.empty());
    EXPECT_EQ(canvas->selected(), nullptr);
    EXPECT_EQ(undoSteps(), 1u);
    EXPECT_EQ(selectionChanges, 1);
    EXPECT_EQ(changes, 1);
}

// Real toolkit events through the zoomed view reach the canvas in image pixels.
TEST_F(CanvasEditingTest, ToolkitEventsThroughTheView) {
    // Real mouse events are mapped from view coordinates to scene coordinates. At magnification
    // 0.5 one view pixel covers two image pixels, so the far corner gets a 2-pixel tolerance for
    // rounding.
    view.resize(800, 600);
    view.setMagnification(0.5);
    QWidget* viewport = view.viewport();
    const auto toView = [this](Point p) { return view.mapFromScene(QPointF(p.x, p.y)); };

    QTest::mousePress(viewport, Qt::LeftButton, {}, toView({100, 100}));
    QTest::mouseMove(viewport, toView({300, 200}));
    QTest::mouseRelease(viewport, Qt::LeftButton, {}, toView({300, 200}));
    ASSERT_EQ(canvas->annotations.size(), 1u);
    const auto a = canvas->annotations.front();
    expectPoint(a->p1, {100, 100});
    EXPECT_NEAR(a->p2.x, 300, 2);
    EXPECT_NEAR(a->p2.y, 200, 2);

    canvas->setTool(ToolKind::select);
    // (100, 150) is on the left edge of the new rectangle, so the select tool hits it.
    QTest::mouseClick(viewport, Qt::LeftButton, {}, toView({100, 150}));
    EXPECT_EQ(canvas->selected(), a);
    // A Delete key event sent to the viewport reaches the canvas's key handling and removes the
    // selection.
    QKeyEvent del(QEvent::KeyPress, Qt::Key_Delete, Qt::NoModifier);
    QApplication::sendEvent(viewport, &del);
    EXPECT_TRUE(canvas->annotations.empty());
}

}  // namespace
}  // namespace quorvel
