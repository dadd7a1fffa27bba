/*
 * Checks renderedImage, the export of the picture with its annotations. The export keeps the
 * picture's pixel size and format at any zoom, keeps every pixel of a large picture, stays upright
 * and preserves transparency. Strokes are scaled by the canvas scale, selection handles are left
 * out, and text still being edited is included. The last test grabs the viewport instead, to check
 * that handles keep a fixed size on screen.
 */
#include "canvas_fixture.h"

#include "editor/annotation_text_item.h"

#include <QPainter>
#include <QTextCursor>

namespace quorvel {
namespace {

using Kind = Annotation::Kind;
using testing_support::filledImage;

// A red square at the top-left and a blue one at the bottom-right make a flip in either direction
// detectable.
QImage orientationMarker() {
    QImage image = filledImage(64, 48, Qt::white);
    QPainter painter(&image);
    painter.fillRect(0, 0, 16, 16, QColor(255, 59, 48));
    painter.fillRect(48, 32, 16, 16, QColor(0, 122, 255));
    return image;
}

// isRed has a tolerance because antialiased stroke edges blend with the background. isGrey matches
// filledImage's default fill exactly.
bool isRed(QRgb pixel) { return qRed(pixel) > 200 && qGreen(pixel) < 100 && qBlue(pixel) < 100 && qAlpha(pixel) == 255; }
bool isGrey(QRgb pixel) { return qRed(pixel) == 128 && qGreen(pixel) == 128 && qBlue(pixel) == 128; }

class CanvasExportTest : public testing_support::CanvasFixture {
protected:
    CanvasExportTest() : CanvasFixture(filledImage(100, 100), 2) {}

    // Returns an empty image after a failed expectation, so the test carries on and reports any
    // further mismatches.
    QImage exported() {
        const auto image = canvas->renderedImage();
        EXPECT_TRUE(image.has_value());
        return image.value_or(QImage());
    }
};

TEST(CanvasExport, FullPixelSizeAtAnyZoom) {
    auto* canvas = new CanvasView(filledImage(1200, 800), 2);
    CanvasScrollView view(canvas);
    // Zoomed out to 0.3, the export must still be the picture's full 1200×800 pixels.
    view.setMagnification(0.3);
    const auto image = canvas->renderedImage();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), QSize(1200, 800));
    EXPECT_EQ(image->format(), QImage::Format_RGBA8888_Premultiplied);
}

// Large images take another allocation path; the pixels must come out the same.
TEST(CanvasExport, LargeImageKeepsEveryPixel) {
    QImage base(2500, 1600, QImage::Format_ARGB32);
    for (int y = 0; y < base.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(base.scanLine(y));
        for (int x = 0; x < base.width(); ++x) {
            // Every pixel's colour is built from its x and y, so any shifted or lost pixel changes
            // the comparison.
            row[x] = qRgba(x % 256, y % 256, (x + y) % 256, 255);
        }
    }
    CanvasView canvas(base, 1);
    canvas.annotations.push_back(std::make_shared<Annotation>(
        Annotation{Kind::line, {100, 100}, {400, 100}, SystemColor::red, 4, 24, ""}));
    // Across the middle, where the picture may be drawn in two parts.
    canvas.annotations.push_back(std::make_shared<Annotation>(
        Annotation{Kind::line, {1000, 600}, {1000, 1000}, SystemColor::red, 4, 24, ""}));
    const auto image = canvas.renderedImage();
    ASSERT_TRUE(image.has_value());
    EXPECT_EQ(image->size(), base.size());
    // (1000, 799) and (1000, 800) lie on either side of the picture's middle row.
    for (const QPoint on : {QPoint(250, 100), QPoint(1000, 799), QPoint(1000, 800), QPoint(1000, 601)}) {
        EXPECT_TRUE(isRed(image->pixel(on))) << on.x() << ", " << on.y();
    }
    QImage expected = base.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
    QImage actual = *image;
    // Each box covers a 4-wide line plus a margin for antialiasing. The first line spans x 100 to
    // 400 at y 100, so its box runs from x 95 to 405 and from y 95 to 105.
    for (const QRect line : {QRect(95, 95, 311, 11), QRect(995, 595, 11, 411)}) {
        for (int y = line.top(); y <= line.bottom(); ++y) {
            for (int x = line.left(); x <= line.right(); ++x) {
                actual.setPixel(x, y, expected.pixel(x, y));  // all but the lines
            }
        }
    }
    // With the base pixels copied back over the lines, every other pixel must equal the base
    // converted to the export format.
    EXPECT_EQ(actual, expected);
}

TEST(CanvasExport, StaysUpright) {
    CanvasView canvas(orientationMarker(), 1);
    const auto image = canvas.renderedImage();
    ASSERT_TRUE(image.has_value());
    EXPECT_TRUE(isRed(image->pixel(4, 4)));
    EXPECT_EQ(image->pixelColor(59, 43), QColor(0, 122, 255));
}

TEST(CanvasExport, TransparentPixelsStayTransparent) {
    CanvasView canvas(filledImage(100, 100, Qt::transparent), 1);
    canvas.annotations.push_back(std::make_shared<Annotation>(
        Annotation{Kind::rectangle, {20, 20}, {80, 80}, SystemColor::red, 4, 24, ""}));
    const auto image = canvas.renderedImage();
    ASSERT_TRUE(image.has_value());
    // The rectangle's interior and the area outside it keep alpha 0; only the stroke is painted.
    EXPECT_EQ(qAlpha(image->pixel(50, 50)), 0);
    EXPECT_EQ(qAlpha(image->pixel(5, 5)), 0);
    EXPECT_TRUE(isRed(image->pixel(20, 50)));
}

TEST_F(CanvasExportTest, StrokesAreScaledAndOnlyTheArrowHeadIsFilled) {
    add(Kind::rectangle, {20, 20}, {80, 80})->color = SystemColor::red;  // 3 points at scale 2: 6 pixels
    add(Kind::arrow, {10, 90}, {90, 90})->color = SystemColor::red;      // head 24 long, 20.4 wide
    const QImage image = exported();
    // The 6-pixel stroke is centred on x 20 and covers about 17 to 23, so 17 and 22 are red while
    // 15 and 24 stay grey.
    EXPECT_TRUE(isRed(image.pixel(17, 50)));
    EXPECT_TRUE(isRed(image.pixel(22, 50)));
    EXPECT_TRUE(isGrey(image.pixel(15, 50)));
    EXPECT_TRUE(isGrey(image.pixel(24, 50)));
    EXPECT_TRUE(isGrey(image.pixel(50, 50)));  // the rectangle is not filled
    EXPECT_TRUE(isRed(image.pixel(40, 92)));   // the shaft, 6 wide
    EXPECT_TRUE(isGrey(image.pixel(40, 95)));
    // The head begins 24 pixels before the tip at x 90, so at x 75 a pixel 5 below the line is
    // inside it. At x 60 only the 6-wide shaft is drawn, so the same offset is grey.
    EXPECT_TRUE(isRed(image.pixel(75, 95)));  // inside the head, beyond the shaft's width
    EXPECT_TRUE(isGrey(image.pixel(60, 95)));
}

TEST_F(CanvasExportTest, NoDecorationsButTheTypedText) {
    const auto rectangle = add(Kind::rectangle, {20, 20}, {80, 40});
    const QImage plain = exported();
    canvas->select(rectangle);
    // Selection handles do not appear in the export.
    EXPECT_EQ(exported(), plain);

    canvas->setTool(ToolKind::text);
    canvas->setFontSize(12);
    canvas->mouseDown({{10, 50}});
    ASSERT_NE(canvas->textView(), nullptr);
    canvas->textView()->textCursor().insertText("Hi");
    const QImage withText = exported();
    EXPECT_EQ(canvas->textView(), nullptr);  // the edit was committed first
    ASSERT_EQ(canvas->annotations.size(), 2u);
    EXPECT_EQ(canvas->annotations.back()->text, "Hi");
    int inked = 0;
    for (int y = 50; y < 100; ++y) {
        for (int x = 10; x < 60; ++x) {
            inked += withText.pixel(x, y) != plain.pixel(x, y);
        }
    }
    EXPECT_GT(inked, 20);
}

// On screen, handles are 8 points wide with a 1-point border whatever the zoom.
TEST_F(CanvasExportTest, HandlesKeepTheirScreenSize) {
    const auto rectangle = add(Kind::rectangle, {40, 40}, {90, 90});
    canvas->select(rectangle);
    view.resize(600, 400);
    for (const double m : {0.5, 2.0}) {
        SCOPED_TRACE(m);
        view.setMagnification(m);
        const QImage shot = view.viewport()->grab().toImage();
        const QPoint centre = view.mapFromScene(40, 40);
        // Within 2 points of the handle's centre the pixel is white at both zooms, and 7 points
        // away it is not, so the handle neither grows nor shrinks with magnification.
        EXPECT_EQ(shot.pixelColor(centre + QPoint(2, 2)), QColor(Qt::white));
        EXPECT_EQ(shot.pixelColor(centre + QPoint(-2, -2)), QColor(Qt::white));
        EXPECT_NE(shot.pixelColor(centre + QPoint(-7, -7)), QColor(Qt::white));
        EXPECT_NE(shot.pixelColor(centre + QPoint(7, 7)), QColor(Qt::white));
    }
    // While a text is edited its box gets a dashed outline and no handles.
    const auto text = add(Kind::text, {10, 70}, {90, 90}, "x");
    canvas->select(text);
    canvas->beginTextEditing(text, false);
    const QImage editing = view.viewport()->grab().toImage();
    // While the text is edited, the point just inside its top-left corner is not covered by a
    // white handle.
    EXPECT_NE(editing.pixelColor(view.mapFromScene(10, 70) + QPoint(2, 2)), QColor(Qt::white));
}

}  // namespace
}  // namespace quorvel
