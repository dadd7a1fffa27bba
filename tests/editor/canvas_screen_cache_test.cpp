#include "canvas_fixture.h"

#include <QImage>

namespace quorvel {
namespace {

using testing_support::CanvasFixture;

// Shown at half size, so that the screen cache keeps the picture and the annotations as layers.
class CanvasScreenCacheTest : public CanvasFixture {
protected:
    CanvasScreenCacheTest() : CanvasFixture(testing_support::filledImage(400, 300, Qt::white)) {
        view.resize(300, 220);
        view.setMagnification(0.5);
    }

    // The colour the viewport shows at canvas point `at`.
    QColor shownAt(Point at) {
        QImage screen(view.viewport()->size(), QImage::Format_ARGB32_Premultiplied);
        view.viewport()->render(&screen);
        return screen.pixelColor(view.mapFromScene(at.x, at.y));
    }

    AnnotationPtr box(Point p1, Point p2, Color color) {
        auto a = std::make_shared<Annotation>(Annotation{Annotation::Kind::rectangle, p1, p2, color, 12, 24, ""});
        canvas->annotations.push_back(a);
        return a;
    }
};

TEST_F(CanvasScreenCacheTest, AnAnnotationChangedInPlaceIsRedrawnWhereItNowIs) {
    const AnnotationPtr a = box({40, 40}, {160, 120}, SystemColor::red);
    box({250, 200}, {350, 280}, SystemColor::green);  // not selected: it lives in a cached layer
    EXPECT_EQ(shownAt({40, 80}), QColor(0xFF, 0x3B, 0x30));

    a->p1.x += 100;
    a->p2.x += 100;
    canvas->update();
    EXPECT_EQ(shownAt({40, 80}), QColor(Qt::white));
    EXPECT_EQ(shownAt({140, 80}), QColor(0xFF, 0x3B, 0x30));
    EXPECT_EQ(shownAt({250, 240}), QColor(0x28, 0xCD, 0x41));
}

TEST_F(CanvasScreenCacheTest, TheSelectionStaysUnderAnnotationsDrawnAfterIt) {
    box({40, 40}, {160, 200}, SystemColor::blue);
    box({0, 100}, {120, 140}, SystemColor::red);  // its top edge crosses the blue box's left edge
    canvas->setTool(ToolKind::select);
    canvas->mouseDown({{40, 60}});  // selects the blue box, away from its handles
    EXPECT_EQ(shownAt({40, 100}), QColor(0xFF, 0x3B, 0x30));

    canvas->mouseDragged({{240, 60}});
    EXPECT_EQ(shownAt({240, 60}), QColor(0x00, 0x7A, 0xFF));
    EXPECT_EQ(shownAt({40, 60}), QColor(Qt::white));
    EXPECT_EQ(shownAt({60, 100}), QColor(0xFF, 0x3B, 0x30));
    canvas->mouseUp({{240, 60}});
}

// A highlighter above the selection multiplies what lies below it on screen as in the export, even
// though the annotations above the selection are otherwise kept as a layer of their own.
TEST_F(CanvasScreenCacheTest, AHighlighterAboveTheSelectionTintsWhatLiesBelowIt) {
    const AnnotationPtr below = box({20, 20}, {380, 280}, SystemColor::blue);
    canvas->annotations.push_back(std::make_shared<Annotation>(
        Annotation{Annotation::Kind::highlighter, {10, 100}, {300, 200}, SystemColor::yellow, 3, 24, ""}));
    canvas->select(below);
    // On the blue box's left edge, away from its handle: blue times yellow, 40 % of the way.
    const QColor exported = canvas->renderedImage()->pixelColor(20, 120);
    EXPECT_EQ(exported.red(), 0);
    EXPECT_NEAR(exported.green(), 112, 1);
    EXPECT_NEAR(exported.blue(), 153, 1);
    const QColor shown = shownAt({20, 120});
    EXPECT_NEAR(shown.red(), exported.red(), 2);
    EXPECT_NEAR(shown.green(), exported.green(), 2);
    EXPECT_NEAR(shown.blue(), exported.blue(), 2);
}

}  // namespace
}  // namespace quorvel
