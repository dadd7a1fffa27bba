/*
 * Provides a gtest fixture that wraps a CanvasView in a CanvasScrollView, counts its selection and
 * change signals, and drives it with synthetic mouse events. Tests create annotations directly
 * with add, which bypasses the undo history, and then read the sizes of the history's stacks to
 * see how many steps an action recorded.
 */
#pragma once

#include "editor/canvas_scroll_view.h"
#include "editor/canvas_view.h"

#include <QImage>

#include <gtest/gtest.h>

namespace quorvel::testing_support {

inline QImage filledImage(int width, int height, QColor color = QColor(128, 128, 128)) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    image.fill(color);
    return image;
}

// A canvas in its scroll view, with its notifications counted.
class CanvasFixture : public ::testing::Test {
protected:
    explicit CanvasFixture(QImage image = filledImage(800, 600), double scale = 1)
        : canvas(new CanvasView(std::move(image), scale)), view(canvas) {
        QObject::connect(canvas, &CanvasView::canvasSelectionDidChange, [this] { ++selectionChanges; });
        QObject::connect(canvas, &CanvasView::canvasDidChange, [this] { ++changes; });
    }

    // A drag is one press, a single move and a release. Only the press carries the click count.
    void drag(Point from, Point to, bool shift = false, int clickCount = 1) {
        canvas->mouseDown({from, clickCount, shift});
        canvas->mouseDragged({to, 1, shift});
        canvas->mouseUp({to, 1, shift});
    }
    void click(Point at, int clickCount = 1) {
        canvas->mouseDown({at, clickCount, false});
        canvas->mouseUp({at, clickCount, false});
    }
    AnnotationPtr add(Annotation::Kind kind, Point p1, Point p2, std::string text = "") {
        // Pushing onto the annotations list directly records no undo step and sends no notice. The
        // style is blue at width 3 with font size 24.
        auto a = std::make_shared<Annotation>(Annotation{kind, p1, p2, SystemColor::blue, 3, 24, std::move(text)});
        canvas->annotations.push_back(a);
        return a;
    }
    std::size_t undoSteps() const { return canvas->history().undoStack().size(); }
    std::size_t redoSteps() const { return canvas->history().redoStack().size(); }
    void resetCounts() { selectionChanges = changes = 0; }

    CanvasView* canvas;
    CanvasScrollView view;
    int selectionChanges = 0;
    int changes = 0;
};

}  // namespace quorvel::testing_support
