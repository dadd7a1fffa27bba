/*
 * Checks cropping with the select tool. A drag on the bare picture leaves a pending crop box that
 * stays within the picture. Return applies the box to the image, the scene rect and the annotation
 * coordinates as one undo step, and Escape or a drag too small to count discards it. The gradient
 * gives each pixel a red and green equal to its x and y modulo 256, so an exported pixel shows
 * which source pixel landed there.
 */
#include "canvas_fixture.h"

namespace quorvel {
namespace {

using Kind = Annotation::Kind;
using testing_support::CanvasFixture;

// Red follows x and green follows y, each modulo 256, with blue fixed at 90, so a pixel's colour
// records its original position after a crop.
QImage gradient(int width, int height) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixelColor(x, y, QColor(x % 256, y % 256, 90));
        }
    }
    return image;
}

class CanvasCropTest : public CanvasFixture {
protected:
    CanvasCropTest() : CanvasFixture(gradient(400, 300)) { canvas->setTool(ToolKind::select); }
};

TEST_F(CanvasCropTest, ReturnCropsPictureAndAnnotationsInOneUndoStep) {
    const AnnotationPtr line = add(Kind::line, {150, 120}, {200, 160});
    drag({100.4, 80.2}, {300.3, 230});  // on the bare picture: a crop box
    ASSERT_TRUE(canvas->cropBox().has_value());
    EXPECT_EQ(canvas->annotations.size(), 1u);
    EXPECT_EQ(undoSteps(), 0u);

    EXPECT_TRUE(canvas->keyDown(CanvasKey::returnKey, false));
    EXPECT_FALSE(canvas->cropBox().has_value());
    // The fractional drag corners produce a 200×150 box whose origin is (100, 80), as the size and
    // the first exported pixel show.
    EXPECT_EQ(canvas->baseImage().size(), QSize(200, 150));
    EXPECT_EQ(canvas->boundingRect(), QRectF(0, 0, 200, 150));
    EXPECT_EQ(view.sceneRect(), QRectF(0, 0, 200, 150));
    // Annotations shift by the crop origin: (150, 120) minus (100, 80) is (50, 40).
    EXPECT_EQ(line->p1, (Point{50, 40}));
    const QImage exported = canvas->renderedImage().value();
    EXPECT_EQ(exported.size(), QSize(200, 150));
    EXPECT_EQ(exported.pixelColor(0, 0), QColor(100, 80, 90));
    // Exported pixel (199, 149) comes from source (299, 229), whose red is 299 modulo 256.
    EXPECT_EQ(exported.pixelColor(199, 149), QColor(299 % 256, 229, 90));
    EXPECT_EQ(undoSteps(), 1u);

    canvas->undo();
    EXPECT_EQ(canvas->baseImage().size(), QSize(400, 300));
    EXPECT_EQ(view.sceneRect(), QRectF(0, 0, 400, 300));
    ASSERT_EQ(canvas->annotations.size(), 1u);
    EXPECT_EQ(canvas->annotations.front()->p1, (Point{150, 120}));
    canvas->redo();
    EXPECT_EQ(canvas->baseImage().size(), QSize(200, 150));
    EXPECT_EQ(canvas->annotations.front()->p1, (Point{50, 40}));
}

TEST_F(CanvasCropTest, EscapeAndAPlainClickLeaveThePictureAsItWas) {
    drag({50, 50}, {150, 150});
    canvas->keyDown(CanvasKey::escape, false);
    EXPECT_FALSE(canvas->cropBox().has_value());
    EXPECT_FALSE(canvas->cropToBox());
    drag({50, 50}, {52, 150});  // too narrow: a click
    EXPECT_FALSE(canvas->cropBox().has_value());
    EXPECT_FALSE(canvas->keyDown(CanvasKey::returnKey, false));  // passed on
    EXPECT_EQ(canvas->baseImage().size(), QSize(400, 300));
    EXPECT_EQ(undoSteps(), 0u);
}

TEST_F(CanvasCropTest, TheBoxStaysOnThePicture) {
    drag({350, 250}, {900, -40});
    ASSERT_TRUE(canvas->cropBox().has_value());
    // The far corner (900, -40) is clamped to the picture's right edge 400 and top edge 0, so the
    // box spans x 350 to 400 and y 0 to 250.
    EXPECT_EQ(*canvas->cropBox(), (Rect{350, 0, 50, 250}));
    canvas->cropToBox();
    EXPECT_EQ(canvas->baseImage().size(), QSize(50, 250));
}

}  // namespace
}  // namespace quorvel
