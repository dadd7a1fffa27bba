/*
 * Checks editorWindowSize, which derives the opening zoom, window content size and magnification
 * from the capture's pixels, its scale and the visible screen frame.
 */
#include "editor/window/editor_window_size.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(EditorWindowSize, RetinaCaptureShrinksToEightyFivePercentOfTheVisibleFrame) {
    const EditorWindowSize size = editorWindowSize({2880, 1800}, 2, FrameSize{1440, 900});
    // 0.85 × 900 = 765 high less the 48-high toolbar: 717 / 900 ≈ 0.7967 of the 1440 × 900 point
    // image.
    EXPECT_NEAR(size.fit, (765.0 - 48) / 900, 1e-9);
    EXPECT_NEAR(size.fit, 0.7967, 1e-4);
    EXPECT_DOUBLE_EQ(size.zoom, size.fit);
    EXPECT_NEAR(size.content.width, 1147.2, 1e-9);
    EXPECT_NEAR(size.content.height, 765.0, 1e-9);
    // Zoom over the scale: 0.7967 / 2 ≈ 0.3983.
    EXPECT_NEAR(size.magnification, 0.3983, 1e-4);
}

TEST(EditorWindowSize, SmallCaptureIsNeverEnlargedAndGetsTheMinimumWidth) {
    const EditorWindowSize size = editorWindowSize({200, 100}, 1, FrameSize{1440, 900});
    EXPECT_GT(size.fit, 1);
    EXPECT_DOUBLE_EQ(size.zoom, 1);
    EXPECT_DOUBLE_EQ(size.content.width, 620);
    // 100 image rows plus 48.
    EXPECT_DOUBLE_EQ(size.content.height, 148);
    EXPECT_DOUBLE_EQ(size.magnification, 1);
}

TEST(EditorWindowSize, WithoutAScreenAssumes1440By900AndCountsScalesBelowOneAsOne) {
    const EditorWindowSize size = editorWindowSize({2880, 1800}, 0.5, std::nullopt);
    EXPECT_NEAR(size.fit, (765.0 - 48) / 1800, 1e-9);  // 2880 × 1800 points against 1440 × 900
    EXPECT_NEAR(size.content.height, 1800 * size.fit + 48, 1e-9);
    EXPECT_DOUBLE_EQ(size.magnification, size.zoom);
}

}  // namespace
}  // namespace quorvel
