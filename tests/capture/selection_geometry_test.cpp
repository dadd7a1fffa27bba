#include "capture/selection_geometry.h"

#include <gtest/gtest.h>

#include <array>
#include <vector>

namespace quorvel::SelectionGeometry {
namespace {

struct CropCase {
    const char* name;
    Rect selection;
    Extent frame;
    int pixelWidth;
    int pixelHeight;
    std::optional<PixelRect> expected;
};

TEST(SelectionGeometryTest, CropRule) {
    const std::array<CropCase, 9> cases{{
        // The worked example: frame 800 × 500 points, 1600 × 1000 pixels.
        {"worked example", {100.3, 200.6, 50.4, 30.2}, {800, 500}, 1600, 1000, PixelRect{200, 538, 101, 60}},
        {"exactly 3 × 3 points", {10, 10, 3, 3}, {100, 100}, 100, 100, PixelRect{10, 87, 3, 3}},
        {"under 3 points wide", {10, 10, 2, 50}, {100, 100}, 100, 100, std::nullopt},
        {"under 3 points high", {10, 10, 50, 2.9}, {100, 100}, 100, 100, std::nullopt},
        {"whole display", {0, 0, 100, 100}, {100, 100}, 200, 200, PixelRect{0, 0, 200, 200}},
        {"dragged past the right and top edges", {90, 90, 40, 40}, {100, 100}, 100, 100, PixelRect{90, 0, 10, 10}},
        {"dragged past the left and bottom edges", {-20, -20, 30, 30}, {100, 100}, 100, 100, PixelRect{0, 90, 10, 10}},
        {"entirely outside the image", {120, 10, 30, 30}, {100, 100}, 100, 100, std::nullopt},
        // 1.5 pixels per point: x = floor(15), y = floor(1.5 × 83.3) = 124, size 1.5 × 10.1 = 15.15 → 15.
        {"scale 1.5", {10, 6.6, 10.1, 10.1}, {100, 100}, 150, 150, PixelRect{15, 124, 15, 15}},
    }};
    for (const CropCase& c : cases) {
        EXPECT_EQ(cropRect(c.selection, c.frame, c.pixelWidth, c.pixelHeight), c.expected) << c.name;
    }
}

TEST(SelectionGeometryTest, GlobalRectIsOffsetByTheFrameAndNotClipped) {
    const Rect example = globalRect({100.3, 200.6, 50.4, 30.2}, {-800, 100, 800, 500});
    EXPECT_DOUBLE_EQ(example.x, -699.7);
    EXPECT_DOUBLE_EQ(example.y, 300.6);
    EXPECT_DOUBLE_EQ(example.width, 50.4);
    EXPECT_DOUBLE_EQ(example.height, 30.2);
    EXPECT_EQ(globalRect({700, 400, 300, 300}, {0, 0, 800, 500}), (Rect{700, 400, 300, 300}));
}

TEST(SelectionGeometryTest, SizeLabelRoundsHalvesAwayFromZero) {
    EXPECT_EQ(sizeLabel({0, 0, 50.4, 30.2}, 2), "50 \u00d7 30  (101 \u00d7 60 px)");
    EXPECT_EQ(sizeLabel({0, 0, 10.5, 3}, 1.5), "11 \u00d7 3  (16 \u00d7 5 px)");
}

TEST(SelectionGeometryTest, LabelPlacement) {
    const Extent text{100, 14};
    const Extent view{800, 600};
    struct Case {
        const char* name;
        Rect selection;
        Point expected;
    };
    const std::array<Case, 5> cases{{
        {"above the selection", {200, 100, 50, 50}, {200, 158}},
        // 570 + 8 + 14 + 8 = 600 still fits; one point more does not.
        {"still above when it just fits", {200, 500, 50, 70}, {200, 578}},
        {"below when the top is too close", {200, 500, 50, 71}, {200, 470}},
        {"never left of 4 points", {1, 100, 50, 50}, {4, 158}},
        {"the right-edge rule wins", {750, 100, 40, 50}, {684, 158}},
    }};
    for (const Case& c : cases) {
        EXPECT_EQ(labelOrigin(c.selection, text, view), c.expected) << c.name;
    }
    // A view too narrow for both rules: the right edge decides, even left of 4.
    EXPECT_EQ(labelOrigin({10, 10, 5, 5}, text, {110, 600}).x, -6);
}

TEST(SelectionGeometryTest, DisplayUnderAPoint) {
    const std::vector<Rect> frames{{0, 0, 1000, 800}, {1000, 0, 1000, 800}};
    EXPECT_EQ(displayIndexContaining(frames, {999.9, 10}), 0u);
    // The shared edge belongs to the display on the right.
    EXPECT_EQ(displayIndexContaining(frames, {1000, 10}), 1u);
    // Top edges are outside (half-open), and so is everything beyond: the first display.
    EXPECT_EQ(displayIndexContaining(frames, {1500, 800}), 0u);
    EXPECT_EQ(displayIndexContaining(frames, {-5000, -5000}), 0u);
}

// Windows as the display at (1000, 0) shows them: cut to it, in its own coordinates, topmost first.
TEST(SelectionGeometryTest, WindowsOnADisplayAndTheOneUnderAPoint) {
    const Rect display{1000, 0, 1000, 800};
    const std::vector<Rect> windows{
        {1100, 100, 200, 100},  // topmost, inside
        {900, 50, 400, 400},    // straddles the left edge, under the first
        {2000, 0, 300, 300},    // on the next display only
        {1500, 700, 100, 300},  // crosses the top edge
    };
    const std::vector<Rect> shown = windowsOnDisplay(windows, display);
    EXPECT_EQ(shown, (std::vector<Rect>{{100, 100, 200, 100}, {0, 50, 300, 400}, {500, 700, 100, 100}}));
    EXPECT_EQ(windowAt(shown, {150, 150}), (Rect{100, 100, 200, 100}));
    EXPECT_EQ(windowAt(shown, {10, 60}), (Rect{0, 50, 300, 400}));
    EXPECT_EQ(windowAt(shown, {550, 799}), (Rect{500, 700, 100, 100}));
    EXPECT_EQ(windowAt(shown, {900, 10}), std::nullopt);
}

TEST(SelectionGeometryTest, MenuOpensInsideCapturesWiderThan40Points) {
    const Point pointer{7, 9};
    EXPECT_EQ(menuLocation({100, 200, 40, 300}, pointer), pointer);
    EXPECT_EQ(menuLocation({100, 200, 41, 300}, pointer), (Point{106, 494}));
}

}  // namespace
}  // namespace quorvel::SelectionGeometry
