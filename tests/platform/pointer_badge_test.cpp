/*
 * Checks that badgePlaceBeside puts a 56-pixel badge 24 pixels below and right of the pointer, and
 * moves it to the pointer's other side on any axis where it would run past the area's edge.
 */
#include "platform/pointer_badge.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

TEST(BadgePlaceBesideTest, GoesBelowRightOfThePointerOrToItsOtherSideNearAnEdge) {
    const QRect area(0, 0, 1920, 1080);
    const QSize badge(56, 56);
    struct Case {
        QPoint pointer;
        QPoint place;
    };
    // A flipped axis moves back by the gap plus the badge: 1900 − 24 − 56 = 1820 and 1070 − 80 =
    // 990, while (1919, 1079) flips on both axes.
    for (const Case& c : {Case{{400, 300}, {424, 324}}, Case{{1900, 300}, {1820, 324}},
                          Case{{400, 1070}, {424, 990}}, Case{{1920, 0}, {1840, 24}},
                          Case{{1919, 1079}, {1839, 999}}}) {
        EXPECT_EQ(badgePlaceBeside(c.pointer, badge, area), c.place) << c.pointer.x() << "," << c.pointer.y();
    }
    // On a second display to the right, its own edges count.
    EXPECT_EQ(badgePlaceBeside({3800, 300}, badge, QRect(1920, 0, 1920, 1080)), QPoint(3720, 324));
}

}  // namespace
}  // namespace quorvel
