#include "editor/annotation_drawing.h"

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

Annotation textBox(double width, double fontSize, std::string text) {
    return {Annotation::Kind::text, {10, 10}, {10 + width, 40}, SystemColor::purple, 3, fontSize, std::move(text)};
}

TEST(AnnotationTextTest, EmptyTextFitsOneLineOfHeight) {
    EXPECT_DOUBLE_EQ(fittingHeight(textBox(480, 24, ""), 2), 24 * 2 * 1.4);
    EXPECT_DOUBLE_EQ(fittingHeight(textBox(480, 10, ""), 1.5), 10 * 1.5 * 1.4);
}

TEST(AnnotationTextTest, FontIsInCanvasUnitsWithAFloorOfFour) {
    EXPECT_DOUBLE_EQ(attributedText(textBox(100, 24, "a"), 2).font.pointSizeF(), 48);
    EXPECT_DOUBLE_EQ(attributedText(textBox(100, 1, "a"), 2).font.pointSizeF(), 4);
    EXPECT_EQ(attributedText(textBox(100, 24, "a"), 2).font.weight(), QFont::Medium);
    // A 24-point text at scale 2 is about 48 pixels per line, whatever the screen's resolution.
    const double oneLine = fittingHeight(textBox(1000, 24, "Hg"), 2) - 8;
    EXPECT_GT(oneLine, 48);
    EXPECT_LT(oneLine, 48 * 1.5);
}

TEST(AnnotationTextTest, FittingHeightGrowsWithWrappedLines) {
    const double one = fittingHeight(textBox(1000, 24, "aaa bbb ccc"), 1);
    EXPECT_EQ(one, std::ceil(one));  // a whole number
    // Narrow enough for one word a line: three lines.
    const double three = fittingHeight(textBox(70, 24, "aaa bbb ccc"), 1);
    EXPECT_NEAR(three - 8, 3 * (one - 8), 3);
    // Explicit line breaks count too.
    EXPECT_NEAR(fittingHeight(textBox(1000, 24, "aaa\nbbb\nccc"), 1), three, 1);
}

TEST(AnnotationTextTest, WordLongerThanTheLineBreaksInside) {
    const double one = fittingHeight(textBox(1000, 24, "abcdefghijklmnopqrstuvwxyz"), 1);
    const double narrow = fittingHeight(textBox(120, 24, "abcdefghijklmnopqrstuvwxyz"), 1);
    EXPECT_GT(narrow - 8, 2.5 * (one - 8));
}

}  // namespace
}  // namespace quorvel
