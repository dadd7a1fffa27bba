/*
 * Drives opened editor windows directly to check the toolbar's order, texts and starting values,
 * and how its controls follow tool, selection and undo history. It also covers digit shortcuts,
 * restyling, every zoom path with its label and limits, the title, and the app's activation policy
 * after closing. Helpers find the toolbar row and swatches by object name and push annotations
 * straight into the canvas to skip drawing. Wheel and pinch events are built by hand and sent to
 * the viewport, and the image point under the pointer is taken through the inverted viewport
 * transform to show that zooming stays anchored there.
 */
#include "editor_window_fixture.h"

#include "editor/annotation_text_item.h"
#include "editor/window/color_well.h"

#include <QButtonGroup>
#include <QComboBox>
#include <QFile>
#include <QLabel>
#include <QLayout>
#include <QPointer>
#include <QNativeGestureEvent>
#include <QPointingDevice>
#include <QPushButton>
#include <QScrollBar>
#include <QToolButton>
#include <QWheelEvent>

namespace quorvel {
namespace {

using testing_support::EditorWindowFixture;
using testing_support::filledImage;
using EditorWindowTest = EditorWindowFixture;

// Widgets of the "toolbar" row in layout order; the separators and the spacer are widgets too,
// named by object name.
std::vector<QWidget*> toolbarItems(const EditorWindowController& editor) {
    std::vector<QWidget*> items;
    const QLayout* row = editor.findChild<QWidget*>("toolbar")->layout();
    for (int i = 0; i < row->count(); ++i) {
        items.push_back(row->itemAt(i)->widget());
    }
    return items;
}

QStringList itemTexts(const QComboBox& menu) {
    QStringList texts;
    for (int i = 0; i < menu.count(); ++i) {
        texts << menu.itemText(i);
    }
    return texts;
}

// Buttons inside the "swatches" widget in child order; index 0 is red and index 4 blue, as the
// style test relies on.
QList<QPushButton*> swatches(const EditorWindowController& editor) {
    return editor.findChild<QWidget*>("swatches")->findChildren<QPushButton*>();
}

// Puts an annotation from (20, 20) to (120, 60) straight into the list, without an undo step, for
// tests that need one to select.
AnnotationPtr addAnnotation(CanvasView& canvas, Annotation::Kind kind, std::string text = "") {
    auto a = std::make_shared<Annotation>(Annotation{kind, {20, 20}, {120, 60}, SystemColor::blue, 3, 24, std::move(text)});
    canvas.annotations.push_back(a);
    return a;
}

TEST_F(EditorWindowTest, BuildsTheToolbarInOrderWithItsTextsAndStartingStates) {
    EditorWindowController* editor = openEditor();
    EXPECT_EQ(editor->windowTitle(), "Quorvel Editor");

    const std::vector<QWidget*> items = toolbarItems(*editor);
    // Tool picker, colour well, swatches, two pop-ups, Undo, Delete, Copy and Save, plus three
    // separators and a spacer: 13 widgets.
    ASSERT_EQ(items.size(), 13u);
    QStringList names;
    for (QWidget* item : items) {
        // Named widgets are told apart by object name, buttons by their tooltips.
        names << (item->objectName().isEmpty() ? item->toolTip() : item->objectName());
    }
    EXPECT_EQ(names, QStringList({"toolPicker", "separator", "Stroke / text color", "swatches", "separator",
                                  "Line width", "Text size", "separator", "Undo (Ctrl+Z)", "Delete selected (Delete)",
                                  "spacer", "Copy image to clipboard (Ctrl+Alt+C)", "Save as… (Ctrl+S)"}));
    EXPECT_EQ(items[2], editor->colorWell());
    EXPECT_EQ(items[5], editor->widthPopUp());
    EXPECT_EQ(items[8], editor->undoButton());
    EXPECT_EQ(editor->findChild<QWidget*>("toolbar")->height(), 48);

    QStringList toolTips;
    for (QAbstractButton* segment : editor->toolSegments()->buttons()) {
        toolTips << segment->toolTip();
    }
    EXPECT_EQ(toolTips, QStringList({"Select  (1)", "Rectangle  (2)", "Ellipse  (3)", "Line  (4)", "Arrow  (5)",
                                     "Text  (6)", "Pixelate  (7)", "Blur  (8)", "Highlighter  (9)",
                                     "Step Number  (0)"}));
    EXPECT_EQ(editor->toolSegments()->checkedId(), static_cast<int>(ToolKind::rectangle));
    EXPECT_EQ(editor->colorWell()->color(), QColor(0xFF, 0x3B, 0x30));
    EXPECT_EQ(swatches(*editor).size(), 8);

    EXPECT_EQ(itemTexts(*editor->widthPopUp()), QStringList({"1 pt", "2 pt", "3 pt", "5 pt", "8 pt", "12 pt", "18 pt"}));
    // Width index 2 is 3 pt and font index 3 is 24 pt, matching the canvas's starting width and
    // size.
    EXPECT_EQ(editor->widthPopUp()->currentIndex(), 2);
    EXPECT_EQ(itemTexts(*editor->fontPopUp()),
              QStringList({"12 pt", "14 pt", "18 pt", "24 pt", "32 pt", "48 pt", "64 pt", "96 pt"}));
    EXPECT_EQ(editor->fontPopUp()->currentIndex(), 3);

    // Delete needs a selection, Undo a history and the font pop-up a text, so all three start off.
    EXPECT_FALSE(editor->deleteButton()->isEnabled());
    EXPECT_FALSE(editor->undoButton()->isEnabled());
    EXPECT_FALSE(editor->fontPopUp()->isEnabled());
    EXPECT_TRUE(editor->widthPopUp()->isEnabled());
}

TEST_F(EditorWindowTest, SmallImageOpensAtActualSizeCentredInAWindowOfTheMinimumWidth) {
    EditorWindowController* editor = openEditor(filledImage(200, 100));
    // The toolbar's own minimum width wins when the style makes it wider than 620 points.
    const int toolbarMinimum = editor->centralWidget()->minimumSizeHint().width();
    // 148 is the 100 image rows plus the 48-high toolbar.
    EXPECT_EQ(editor->centralWidget()->size(), QSize(std::max(620, toolbarMinimum), 148));
    EXPECT_DOUBLE_EQ(editor->scrollView()->magnification(), 1);
    const QRect shown = editor->scrollView()->mapFromScene(editor->canvas()->boundingRect()).boundingRect();
    // At magnification 1 the 200-wide image sits in the middle of the wider viewport.
    EXPECT_NEAR(shown.center().x(), editor->scrollView()->viewport()->width() / 2, 1);
    EXPECT_EQ(editor->canvas()->strokeColor(), SystemColor::red);
    EXPECT_EQ(editor->canvas()->lineWidth(), 3);
    EXPECT_EQ(editor->canvas()->fontSize(), 24);
}

TEST_F(EditorWindowTest, ControlsFollowSelectionToolAndUndoHistory) {
    EditorWindowController* editor = openEditor();
    CanvasView* canvas = editor->canvas();
    canvas->mouseDown({{10, 10}});
    canvas->mouseDragged({{80, 60}});
    canvas->mouseUp({{80, 60}});
    EXPECT_TRUE(editor->undoButton()->isEnabled());

    editor->selectTool(static_cast<int>(ToolKind::select));
    const AnnotationPtr text = addAnnotation(*canvas, Annotation::Kind::text, "note");
    canvas->select(text);
    EXPECT_TRUE(editor->deleteButton()->isEnabled());
    // A selected text turns on Delete and both style pop-ups.
    EXPECT_TRUE(editor->fontPopUp()->isEnabled());  // a selected text
    EXPECT_TRUE(editor->widthPopUp()->isEnabled());

    editor->selectTool(static_cast<int>(ToolKind::text));  // a drawing tool drops the selection
    EXPECT_EQ(canvas->selected(), nullptr);
    EXPECT_FALSE(editor->deleteButton()->isEnabled());
    EXPECT_TRUE(editor->fontPopUp()->isEnabled());
    // The text tool leaves the width pop-up off and the font pop-up on.
    EXPECT_FALSE(editor->widthPopUp()->isEnabled());

    editor->undo();
    editor->undo();
    EXPECT_FALSE(editor->undoButton()->isEnabled());
}

TEST_F(EditorWindowTest, DigitsPickToolsUnlessATextIsBeingTyped) {
    EditorWindowController* editor = openEditor();
    CanvasView* canvas = editor->canvas();
    // Digits sent to the scroll view pick tools; segment ids follow the tool order, so Text is 5.
    QTest::keyClick(editor->scrollView(), Qt::Key_6);
    EXPECT_EQ(canvas->tool(), ToolKind::text);
    EXPECT_EQ(editor->toolSegments()->checkedId(), 5);
    QTest::keyClick(editor->scrollView(), Qt::Key_3);
    EXPECT_EQ(canvas->tool(), ToolKind::ellipse);
    QTest::keyClick(editor->scrollView(), Qt::Key_7);
    EXPECT_EQ(canvas->tool(), ToolKind::pixelate);
    QTest::keyClick(editor->scrollView(), Qt::Key_0);
    EXPECT_EQ(canvas->tool(), ToolKind::stepNumber);
    QTest::keyClick(editor->scrollView(), Qt::Key_1, Qt::ControlModifier);  // the Tools menu's Select
    EXPECT_EQ(canvas->tool(), ToolKind::select);

    startTyping(*editor, {30, 30});
    ASSERT_NE(canvas->textView(), nullptr);
    // While a text is being typed, the digit goes into the text and the tool stays.
    QTest::keyClick(editor->scrollView(), Qt::Key_6);
    EXPECT_EQ(canvas->textView()->toPlainText(), "6");
    EXPECT_EQ(canvas->tool(), ToolKind::text);
}

// A symbol missing from the resources would draw as a blank button.
TEST_F(EditorWindowTest, EveryToolsSymbolIsCompiledIn) {
    for (const ToolTraits& row : toolTable) {
        EXPECT_TRUE(QFile::exists(QStringLiteral(":/icons/%1.svg").arg(QString::fromLatin1(row.symbol)))) << row.symbol;
    }
}

TEST_F(EditorWindowTest, ToolTagsOutsideTheToolsAreIgnored) {
    EditorWindowController* editor = openEditor();
    // 10 and 11 lie past the ten tools and -1 before them; each leaves Rectangle (id 1) chosen.
    for (const int tag : {10, -1, 11}) {
        editor->selectTool(tag);
        EXPECT_EQ(editor->canvas()->tool(), ToolKind::rectangle);
        EXPECT_EQ(editor->toolSegments()->checkedId(), 1);
    }
}

TEST_F(EditorWindowTest, StyleControlsRestyleOnlyASelection) {
    EditorWindowController* editor = openEditor();
    CanvasView* canvas = editor->canvas();
    const std::size_t steps = canvas->history().undoStack().size();

    // With nothing selected, a swatch changes only the colour for new drawings and adds no undo
    // step.
    swatches(*editor)[4]->click();
    EXPECT_EQ(canvas->strokeColor(), SystemColor::blue);
    EXPECT_EQ(editor->colorWell()->color(), QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(canvas->history().undoStack().size(), steps);

    const AnnotationPtr box = addAnnotation(*canvas, Annotation::Kind::rectangle);
    canvas->select(box);
    // With a selection, the swatch recolours the box and adds exactly one undo step.
    swatches(*editor)[0]->click();
    EXPECT_EQ(box->color, SystemColor::red);
    EXPECT_EQ(canvas->history().undoStack().size(), steps + 1);

    editor->colorWell()->choose(QColor(0, 255, 0));
    EXPECT_EQ(box->color, (Color{0, 255, 0, 255}));
    // setCurrentIndex does not emit activated, which Qt sends only for user choices, so the test
    // emits it; index 5 is 12 pt and font index 7 is 96 pt.
    editor->widthPopUp()->setCurrentIndex(5);
    emit editor->widthPopUp()->activated(5);
    EXPECT_EQ(box->lineWidth, 12);
    editor->fontPopUp()->setCurrentIndex(7);
    emit editor->fontPopUp()->activated(7);
    EXPECT_EQ(canvas->fontSize(), 96);
}

TEST_F(EditorWindowTest, ZoomStopsAtItsLimitsAndShowsItsPercentageOfTheActualSize) {
    // Scale 2 opens at magnification 0.5, the image's actual size; the label shows magnification ×
    // scale, so 100%.
    EditorWindowController* editor = openEditor(filledImage(400, 200), 2);
    EXPECT_DOUBLE_EQ(editor->scrollView()->magnification(), 0.5);
    EXPECT_EQ(editor->zoomLabel()->text(), "100%");
    editor->zoomIn();
    // One 1.25 step: 0.625 × 2 = 125%.
    EXPECT_EQ(editor->zoomLabel()->text(), "125%");
    for (int i = 0; i < 30; ++i) {
        editor->zoomIn();
    }
    // Zooming in stops at 8 (1600%) and zooming out at 0.1 (20%); Actual Size returns to 1 /
    // scale.
    EXPECT_DOUBLE_EQ(editor->scrollView()->magnification(), 8);
    EXPECT_EQ(editor->zoomLabel()->text(), "1600%");
    for (int i = 0; i < 60; ++i) {
        editor->zoomOut();
    }
    EXPECT_DOUBLE_EQ(editor->scrollView()->magnification(), 0.1);
    EXPECT_EQ(editor->zoomLabel()->text(), "20%");
    editor->zoomActual();
    EXPECT_DOUBLE_EQ(editor->scrollView()->magnification(), 0.5);
}

TEST_F(EditorWindowTest, ZoomToFitShowsTheWholeImageFillingTheViewAlongItsTighterSide) {
    // A wide, a tall and a small image; the small one must be enlarged to fit here.
    for (const QSize size : {QSize(4000, 1000), QSize(1000, 4000), QSize(120, 60)}) {
        EditorWindowController* editor = openEditor(filledImage(size.width(), size.height()), 2);
        editor->zoomToFit();
        const QSize view = editor->scrollView()->maximumViewportSize();
        const QRectF shown = editor->scrollView()->mapFromScene(editor->canvas()->boundingRect()).boundingRect();
        EXPECT_LE(shown.width(), view.width() + 1) << size.width();
        EXPECT_LE(shown.height(), view.height() + 1) << size.width();
        // Within one pixel of the view on at least one side, and over it on neither.
        EXPECT_TRUE(std::abs(shown.width() - view.width()) <= 1 || std::abs(shown.height() - view.height()) <= 1)
            << size.width() << ": " << shown.width() << "x" << shown.height();
        editor->close();
    }
}

// Sends Ctrl with a wheel turn of `notches` at `at` in the view's viewport.
void ctrlWheel(CanvasScrollView& view, QPointF at, double notches, Qt::KeyboardModifiers modifiers = Qt::ControlModifier) {
    // 120 angle units per notch, the usual step of one wheel click.
    QWheelEvent wheel(at, view.viewport()->mapToGlobal(at), QPoint(), QPoint(0, static_cast<int>(notches * 120)),
                      Qt::NoButton, modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(view.viewport(), &wheel);
}

void pinch(CanvasScrollView& view, QPointF at, double growth) {
    // `growth` is the gesture's value; 0.5 is expected to multiply the magnification by 1.5.
    QNativeGestureEvent gesture(Qt::ZoomNativeGesture, QPointingDevice::primaryPointingDevice(), 2, at, at,
                                view.viewport()->mapToGlobal(at), growth, QPointF());
    QApplication::sendEvent(view.viewport(), &gesture);
}

// The image point under `at`, through the inverse of the view's transform.
QPointF imagePointAt(const CanvasScrollView& view, QPointF at) { return view.viewportTransform().inverted().map(at); }

TEST_F(EditorWindowTest, CtrlWheelAndPinchZoomAboutThePointerWithinTheLimits) {
    EditorWindowController* editor = openEditor(filledImage(3000, 2000));
    CanvasScrollView& view = *editor->scrollView();
    // The pointer sits off centre, so zooming about it differs from zooming about the middle.
    const QPointF pointer(view.viewport()->width() * 0.3, view.viewport()->height() * 0.6);
    const double start = view.magnification();
    const QPointF under = imagePointAt(view, pointer);

    ctrlWheel(view, pointer, 2);
    // Each notch is one 1.25 step.
    EXPECT_NEAR(view.magnification(), start * 1.25 * 1.25, 1e-9);
    // Scroll positions are whole pixels: the point stays within one screen pixel of the pointer.
    EXPECT_NEAR(imagePointAt(view, pointer).x(), under.x(), 1 / view.magnification());
    EXPECT_NEAR(imagePointAt(view, pointer).y(), under.y(), 1 / view.magnification());

    pinch(view, pointer, 0.5);
    // A pinch of 0.5 multiplies by 1 + 0.5.
    EXPECT_NEAR(view.magnification(), start * 1.25 * 1.25 * 1.5, 1e-9);
    EXPECT_NEAR(imagePointAt(view, pointer).x(), under.x(), 1 / view.magnification());
    EXPECT_NEAR(imagePointAt(view, pointer).y(), under.y(), 1 / view.magnification());
    EXPECT_EQ(editor->zoomLabel()->text(), QStringLiteral("%1%").arg(std::lround(view.magnification() * 100)));

    ctrlWheel(view, pointer, -1);
    EXPECT_NEAR(imagePointAt(view, pointer).x(), under.x(), 1 / view.magnification());
    EXPECT_NEAR(imagePointAt(view, pointer).y(), under.y(), 1 / view.magnification());

    ctrlWheel(view, pointer, 40);
    // 40 notches overshoot, so the maximum holds; two pinches of -0.99 each scale by 0.01 and
    // reach the minimum.
    EXPECT_DOUBLE_EQ(view.magnification(), CanvasScrollView::maximumMagnification);
    pinch(view, pointer, -0.99);
    pinch(view, pointer, -0.99);
    EXPECT_DOUBLE_EQ(view.magnification(), CanvasScrollView::minimumMagnification);

    // Without Ctrl the wheel scrolls.
    editor->zoomActual();
    const int scrolled = view.verticalScrollBar()->value();
    ctrlWheel(view, pointer, -2, Qt::NoModifier);
    EXPECT_DOUBLE_EQ(view.magnification(), 1);
    // A negative turn scrolls down, raising the scroll bar's value.
    EXPECT_GT(view.verticalScrollBar()->value(), scrolled);
}

TEST_F(EditorWindowTest, AnImageOpenedFromAFileIsNamedInTheTitle) {
    // Given a file name, the title names that file after a dash.
    EXPECT_EQ(openEditor(filledImage(50, 40), 1, QString("shot"), QString("shot.png"))->windowTitle(),
              "Quorvel Editor — shot.png");
}

TEST_F(EditorWindowTest, ClosingTheLastEditorReturnsToAccessoryUnlessTheDateShiftWindowIsUp) {
    bool dateShiftVisible = false;
    // The Date Shift window's visibility is read from this flag, which the test flips later.
    AppActivation::setDateShiftWindowSource([&] { return dateShiftVisible; });
    EditorWindowController* first = openEditor();
    EditorWindowController* second = openEditor();
    // While editors are open the app's policy is regular.
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::regular);

    QPointer<EditorWindowController> closed = first;
    first->close();
    // Deferred deletes run now, so the QPointer shows whether the controller is gone.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_EQ(closed, nullptr);  // released with its window
    EXPECT_EQ(EditorWindowController::openEditors(), std::vector<EditorWindowController*>{second});
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::regular);

    second->close();
    EXPECT_TRUE(EditorWindowController::openEditors().empty());
    // Closing the last editor returns the app to accessory.
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::accessory);

    dateShiftVisible = true;
    openEditor()->close();
    // With the Date Shift window up, the app stays regular after its last editor closes.
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::regular);
    AppActivation::setDateShiftWindowSource(nullptr);
}

TEST_F(EditorWindowTest, ClosingCommitsAnOpenTextEdit) {
    EditorWindowController* editor = openEditor();
    CanvasView* canvas = editor->canvas();
    startTyping(*editor, {30, 30});
    QTest::keyClicks(editor->scrollView(), "kept");
    // Taken before closing: closing ends the edit and keeps the typed text in this annotation.
    const AnnotationPtr typed = canvas->annotations.back();
    editor->close();
    EXPECT_EQ(typed->text, "kept");
}

}  // namespace
}  // namespace quorvel
