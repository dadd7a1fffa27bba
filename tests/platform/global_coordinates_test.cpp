#include "platform/global_coordinates.h"

#include <QGuiApplication>
#include <QScreen>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

struct PointCase {
    QRectF primary;
    Point global;
    QPointF qt;
};

TEST(GlobalCoordinates, PointsFlipAboutThePrimaryDisplaysBottomEdge) {
    const PointCase cases[] = {
        {{0, 0, 1440, 900}, {0, 0}, {0, 900}},           // bottom-left corner of the primary display
        {{0, 0, 1440, 900}, {100, 850}, {100, 50}},      // near its top
        {{0, 0, 1440, 900}, {-200, 1000}, {-200, -100}},  // on a display left of and above it
        {{1920, 300, 1440, 900}, {10, 10}, {1930, 1190}},  // primary not at Qt's origin
    };
    for (const PointCase& c : cases) {
        EXPECT_EQ(GlobalCoordinates::toQt(c.global, c.primary), c.qt);
        EXPECT_EQ(GlobalCoordinates::fromQt(c.qt, c.primary), c.global);
    }
}

TEST(GlobalCoordinates, RectanglesKeepTheirSizeAndSwapBottomForTopEdge) {
    const QRectF primary(0, 0, 1440, 900);
    const Rect global{100, 24, 300, 40};  // bottom edge 24 points above the display's bottom
    const QRectF qt = GlobalCoordinates::toQt(global, primary);
    EXPECT_EQ(qt, QRectF(100, 836, 300, 40));
    EXPECT_EQ(GlobalCoordinates::fromQt(qt, primary), global);
}

TEST(GlobalCoordinates, RunningApplicationUsesItsPrimaryScreen) {
    const QRect primary = QGuiApplication::primaryScreen()->geometry();
    EXPECT_EQ(GlobalCoordinates::toQt(Point{5, 0}), QPointF(primary.x() + 5, primary.y() + primary.height()));
}

}  // namespace
}  // namespace quorvel
