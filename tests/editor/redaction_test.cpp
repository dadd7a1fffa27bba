/*
 * Checks the two redaction annotations, pixelate and blur, both as the canvas exports them and as
 * bare filters. The parameterised test draws a text picture and lays one redaction box over it on
 * a CanvasView at scale 1 or 2. It then compares the rendered export with the picture pixel by
 * pixel: each pixel inside the box must differ, and each pixel outside must match. The plain tests
 * call pixelateBlockSize, pixelate, gaussianBlur and blurRadius directly on small RGBA buffers.
 */
#include "canvas_fixture.h"

#include "editor/redaction_filters.h"

#include <QFont>
#include <QPainter>

namespace quorvel {
namespace {

using Kind = Annotation::Kind;

// Black words over a fine two-colour weave, so that every pixel differs from any average of its
// neighbours: a redaction that leaves a pixel as it was shows.
QImage pictureOfText() {
    // Left, right, above and below, each neighbour has the other colour, so no pixel equals an
    // average taken across them.
    QImage image(480, 320, QImage::Format_RGBA8888_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            image.setPixelColor(x, y, (x + y) % 2 == 0 ? QColor(255, 220, 180) : QColor(180, 220, 255));
        }
    }
    QPainter painter(&image);
    QFont font;
    font.setPixelSize(13);
    painter.setFont(font);
    painter.setPen(Qt::black);
    for (int line = 0; line < 20; ++line) {
        painter.drawText(8, 16 + line * 15, QStringLiteral("password: hunter2 account 0042-7731 secret words"));
    }
    return image;
}

struct RedactionCase {
    const char* name;
    Kind kind;
    double scale;
    Rect box;
};

class RedactionExportTest : public ::testing::TestWithParam<RedactionCase> {};

TEST_P(RedactionExportTest, ReplacesEveryPixelInsideAndNoneOutside) {
    const RedactionCase& c = GetParam();
    const QImage original = pictureOfText();
    auto* canvas = new CanvasView(original, c.scale);
    CanvasScrollView view(canvas);
    canvas->annotations.push_back(std::make_shared<Annotation>(
        Annotation{c.kind, {c.box.minX(), c.box.minY()}, {c.box.maxX(), c.box.maxY()}, SystemColor::red, 3, 24, ""}));
    const auto exported = canvas->renderedImage();
    ASSERT_TRUE(exported.has_value());
    // The boxes have whole-number edges, so truncation gives exactly the redacted area; QRect
    // counts x through x + width − 1.
    const QRect inside(static_cast<int>(c.box.x), static_cast<int>(c.box.y), static_cast<int>(c.box.width),
                       static_cast<int>(c.box.height));
    int unchangedInside = 0;
    int changedOutside = 0;
    for (int y = 0; y < original.height(); ++y) {
        for (int x = 0; x < original.width(); ++x) {
            // Raw QRgb values are compared, so a change of one unit in any channel counts.
            const bool same = exported->pixel(x, y) == original.pixel(x, y);
            if (inside.contains(x, y)) {
                unchangedInside += same ? 1 : 0;
            } else {
                changedOutside += same ? 0 : 1;
            }
        }
    }
    EXPECT_EQ(unchangedInside, 0);
    EXPECT_EQ(changedOutside, 0);
    if (c.kind == Kind::pixelate) {
        // The first block, at least 10 × 10 pixels from the box's corner, is one colour.
        const QRgb corner = exported->pixel(inside.topLeft());
        for (int y = 0; y < 10; ++y) {
            for (int x = 0; x < 10; ++x) {
                ASSERT_EQ(exported->pixel(inside.x() + x, inside.y() + y), corner) << x << "," << y;
            }
        }
    }
}

// The last box ends at 480 × 320, the picture's right and bottom edges, so blurring there must
// stay within the picture.
INSTANTIATE_TEST_SUITE_P(
    Boxes, RedactionExportTest,
    ::testing::Values(RedactionCase{"PixelateSmall", Kind::pixelate, 1, {40, 30, 95, 43}},
                      RedactionCase{"PixelateLarge", Kind::pixelate, 2, {20, 10, 400, 280}},
                      RedactionCase{"BlurScale1", Kind::blur, 1, {40, 30, 150, 60}},
                      RedactionCase{"BlurScale2AtTheEdge", Kind::blur, 2, {300, 200, 180, 120}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RedactionFilters, PixelateBlocksGrowWithTheBoxAndLeaveNoSliver) {
    EXPECT_EQ(pixelateBlockSize(40), 10);
    EXPECT_EQ(pixelateBlockSize(600), 50);
    // 25 pixels in blocks of 10: two blocks of 12 and 13, not 10, 10 and 5.
    std::vector<std::uint8_t> pixels(25 * 4);
    for (std::size_t i = 0; i < pixels.size(); ++i) {
        pixels[i] = static_cast<std::uint8_t>(i);
    }
    // A 25 × 1 row, 100 bytes a line, with every byte distinct, so each block's colour shows where
    // the block starts and ends.
    pixelate({pixels.data(), 25, 1, 25 * 4}, 10);
    EXPECT_EQ(pixels[0], pixels[11 * 4]);
    EXPECT_NE(pixels[11 * 4], pixels[12 * 4]);
    EXPECT_EQ(pixels[12 * 4], pixels[24 * 4]);
}

TEST(RedactionFilters, BlurSpreadsAPointLikeAWideGaussian) {
    constexpr int size = 121;
    std::vector<std::uint8_t> pixels(size * size * 4, 0);
    const auto at = [&](int x, int y) { return pixels[static_cast<std::size_t>((y * size + x) * 4)]; };
    // A 21 × 21 white, opaque square centred at (60, 60) in a 121 × 121 black field; at reads only
    // the first channel.
    for (int y = 50; y <= 70; ++y) {
        for (int x = 50; x <= 70; ++x) {
            for (int c = 0; c < 4; ++c) {
                pixels[static_cast<std::size_t>((y * size + x) * 4 + c)] = 255;
            }
        }
    }
    gaussianBlur({pixels.data(), size, size, size * 4}, blurRadius(1));
    EXPECT_LT(at(60, 60), 200);  // the square's middle is spread out
    EXPECT_GT(at(60, 90), 0);    // 30 pixels away (2.5 σ) something arrives
    // (40, 60) and (80, 60) are each 20 pixels from the centre, on opposite sides.
    EXPECT_NEAR(at(40, 60), at(80, 60), 1);  // symmetric
}

}  // namespace
}  // namespace quorvel
