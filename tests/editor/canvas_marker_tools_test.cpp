/*
 * Tests the box-shaped marker tools, the highlighter's tint and the step number tool. Pixelate,
 * blur and highlighter share one parameterised test of drawing, hit testing, handles, moving,
 * resizing, deletion and undo. The highlighter and step number drawings are checked on rendered
 * pixels.
 */
#include "canvas_fixture.h"

#include "editor/annotation_drawing.h"

namespace quorvel {
namespace {

using Kind = Annotation::Kind;
using testing_support::CanvasFixture;
using testing_support::filledImage;

struct BoxToolCase {
    const char* name;
    ToolKind tool;
    Kind kind;
};

// Parameterised over BoxToolCase. Each case's name field becomes the suffix of the test's name.
class BoxToolTest : public CanvasFixture, public ::testing::WithParamInterface<BoxToolCase> {};

// Drawn like a rectangle, but hit anywhere inside; eight handles; moved, resized, deleted and undone.
TEST_P(BoxToolTest, DrawsSelectsResizesAndDeletesLikeAShape) {
    const BoxToolCase c = GetParam();
    canvas->setTool(c.tool);
    drag({300, 200}, {100, 100});
    ASSERT_EQ(canvas->annotations.size(), 1u);
    const AnnotationPtr a = canvas->annotations.front();
    EXPECT_EQ(a->kind, c.kind);
    EXPECT_EQ(a->p1, (Point{100, 100}));  // normalized
    EXPECT_EQ(a->p2, (Point{300, 200}));
    EXPECT_TRUE(a->hitTest({200, 150}, 1));
    // Hit testing covers the interior. A point 3 pixels left of the edge still hits, while one 5
    // pixels left misses.
    EXPECT_TRUE(a->hitTest({97, 150}, 1));
    EXPECT_FALSE(a->hitTest({95, 150}, 1));
    EXPECT_EQ(a->handlePoints().size(), 8u);

    canvas->setTool(ToolKind::select);
    // Moving by (20, 20) shifts the box to (120, 120)–(320, 220), so the bottom-right handle is
    // then at (320, 220).
    drag({200, 150}, {220, 170});  // a move from the middle
    EXPECT_EQ(canvas->selected(), a);
    EXPECT_EQ(a->p1, (Point{120, 120}));
    drag({320, 220}, {400, 300});  // the bottom-right handle
    EXPECT_EQ(a->p2, (Point{400, 300}));

    canvas->deleteSelection();
    EXPECT_TRUE(canvas->annotations.empty());
    canvas->undo();
    // Undo restores the state from before the deletion, including the resize.
    ASSERT_EQ(canvas->annotations.size(), 1u);
    EXPECT_EQ(canvas->annotations.front()->p2, (Point{400, 300}));
}

INSTANTIATE_TEST_SUITE_P(Tools, BoxToolTest,
                         ::testing::Values(BoxToolCase{"Pixelate", ToolKind::pixelate, Kind::pixelate},
                                           BoxToolCase{"Blur", ToolKind::blur, Kind::blur},
                                           BoxToolCase{"Highlighter", ToolKind::highlighter, Kind::highlighter}),
                         [](const auto& info) { return std::string(info.param.name); });

// Multiplied at 40 %: white takes 40 % of the way to the colour, black stays black.
TEST(Highlighter, TintsLightPixelsAndKeepsDarkTextDark) {
    QImage picture = filledImage(100, 60, Qt::white);
    picture.setPixelColor(50, 30, Qt::black);
    auto* tinted = new CanvasView(picture, 1);
    CanvasScrollView tintedView(tinted);
    tinted->annotations.push_back(std::make_shared<Annotation>(
        Annotation{Kind::highlighter, {10, 10}, {90, 50}, SystemColor::yellow, 3, 24, ""}));
    const QImage image = tinted->renderedImage().value();
    // Each channel becomes 255 - 0.4 × (255 - c) for colour channel c. Red stays 255, and a blue
    // channel of zero gives 255 × 0.6 = 153.
    const QColor lit = image.pixelColor(20, 20);
    EXPECT_EQ(lit.red(), 255);
    EXPECT_NEAR(lit.green(), 255 - 0.4 * (255 - 0xCC), 2);
    EXPECT_NEAR(lit.blue(), 255 * 0.6, 2);
    // The black pixel inside the box stays black, and (5, 5), outside the box, stays white.
    EXPECT_EQ(image.pixelColor(50, 30), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::white));
}

class StepNumberTest : public CanvasFixture {
protected:
    StepNumberTest() : CanvasFixture(filledImage(800, 600, Qt::white), 2) { canvas->setTool(ToolKind::stepNumber); }
};

TEST_F(StepNumberTest, EachClickTakesTheHighestNumberPlusOne) {
    click({100, 100});
    click({200, 100});
    ASSERT_EQ(canvas->annotations.size(), 2u);
    EXPECT_EQ(canvas->annotations[0]->text, "1");
    EXPECT_EQ(canvas->annotations[1]->text, "2");
    // A disc 1.6 times the digits' height, on the click: 24 pt at scale 2.
    const Rect disc = canvas->annotations[0]->normalizedRect();
    // The disc is 1.6 times the font height in pixels: 24 points × scale 2 × 1.6 = 76.8 wide,
    // centred on the click.
    EXPECT_DOUBLE_EQ(disc.width, 24 * 2 * 1.6);
    EXPECT_DOUBLE_EQ(disc.midX(), 100);
    EXPECT_DOUBLE_EQ(disc.midY(), 100);
    EXPECT_EQ(undoSteps(), 2u);

    canvas->annotations[0]->text = "7";  // numbers are not renumbered; the next one follows the highest
    click({300, 100});
    EXPECT_EQ(canvas->annotations.back()->text, "8");
    canvas->select(canvas->annotations.front());
    // Once the "7" is deleted the highest number left is 8, so the next click gives 9.
    canvas->deleteSelection();
    click({400, 100});
    EXPECT_EQ(canvas->annotations.back()->text, "9");
}

TEST_F(StepNumberTest, FontSizeResizesTheDiscAboutItsMiddle) {
    click({100, 100});
    const AnnotationPtr a = canvas->annotations.front();
    canvas->select(a);
    canvas->setFontSize(48);
    // 48 × 2 × 1.6 = 153.6 wide, still centred at x 100.
    EXPECT_DOUBLE_EQ(a->normalizedRect().width, 48 * 2 * 1.6);
    EXPECT_DOUBLE_EQ(a->normalizedRect().midX(), 100);
}

TEST(StepNumberDrawing, DiscInTheColourWithAContrastingDigit) {
    EXPECT_EQ(contrastingColor(SystemColor::yellow), SystemColor::black);
    EXPECT_EQ(contrastingColor(SystemColor::red), SystemColor::white);
    EXPECT_EQ(contrastingColor(SystemColor::blue), SystemColor::white);

    auto* canvas = new CanvasView(filledImage(200, 200, Qt::white), 1);
    CanvasScrollView view(canvas);
    canvas->annotations.push_back(std::make_shared<Annotation>(
        Annotation{Kind::stepNumber, {20, 20}, {180, 180}, SystemColor::blue, 3, 100, "1"}));
    const QImage image = canvas->renderedImage().value();
    EXPECT_EQ(image.pixelColor(40, 100), QColor(0x00, 0x7A, 0xFF));  // the disc, left of the digit
    EXPECT_EQ(image.pixelColor(25, 25), QColor(Qt::white));         // outside the disc, in the box's corner
    // The digit is drawn in white on the disc, so the column through the middle should show more
    // than 20 white pixels between y 60 and 140.
    int white = 0;
    for (int y = 60; y < 140; ++y) {
        white += image.pixelColor(100, y) == QColor(Qt::white) ? 1 : 0;  // the digit's stem
    }
    EXPECT_GT(white, 20);
}

}  // namespace
}  // namespace quorvel
