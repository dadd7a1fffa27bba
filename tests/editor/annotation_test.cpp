#include "editor/annotation.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Kind = Annotation::Kind;

Annotation make(Kind kind, Point p1, Point p2, double lineWidth = 3) {
    return {kind, p1, p2, SystemColor::red, lineWidth, 24, ""};
}

void expectNear(Point actual, Point expected) {
    EXPECT_NEAR(actual.x, expected.x, 1e-9);
    EXPECT_NEAR(actual.y, expected.y, 1e-9);
}

TEST(AnnotationTest, BoundsGrowTheNormalizedBox) {
    struct Case {
        Point p1, p2;
        double lineWidth, scale;
        Rect expected;
    };
    const Case cases[] = {
        {{60, 60}, {400, 260}, 3, 2, {52, 52, 356, 216}},    // 6 px of stroke: the 8 px minimum wins
        {{400, 260}, {60, 60}, 3, 2, {52, 52, 356, 216}},    // corners in any order
        {{60, 320}, {400, 470}, 8, 2, {44, 304, 372, 182}},  // 16 px of stroke
        {{10, 10}, {10, 10}, 1, 1, {2, 2, 16, 16}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(make(Kind::rectangle, c.p1, c.p2, c.lineWidth).bounds(c.scale), c.expected);
    }
}

TEST(AnnotationTest, HitTesting) {
    struct Case {
        const char* title;
        Annotation annotation;
        double scale;
        Point point;
        bool hits;
    };
    const Annotation rectangle = make(Kind::rectangle, {60, 60}, {400, 260});  // tolerance 10 at scale 2
    const Annotation ellipse = make(Kind::ellipse, {460, 60}, {760, 260}, 5);
    const Annotation line = make(Kind::line, {60, 320}, {400, 470}, 8);  // tolerance 16 at scale 2
    const Annotation shortLine = make(Kind::arrow, {0, 0}, {100, 0}, 1);
    const Annotation text = make(Kind::text, {0, 0}, {100, 50}, 20);
    const Case cases[] = {
        {"rectangle edge", rectangle, 2, {60, 160}, true},
        {"rectangle interior", rectangle, 2, {230, 160}, false},
        {"outer band edge is inside", rectangle, 2, {50, 160}, true},
        {"just outside the band", rectangle, 2, {49.9, 160}, false},
        {"inner band edge is interior", rectangle, 2, {70, 160}, false},
        {"just inside the inner edge", rectangle, 2, {69.9, 160}, true},
        {"right edge of the grown box is outside", rectangle, 2, {410, 160}, false},
        {"right edge of the shrunk box is in the band", rectangle, 2, {390, 160}, true},
        {"wide stroke widens the band", make(Kind::rectangle, {60, 60}, {400, 260}, 12), 2, {83, 160}, true},
        {"box narrower than the band hits inside", make(Kind::rectangle, {0, 0}, {15, 100}, 1), 1, {7.5, 50}, true},
        {"box exactly twice the band hits inside", make(Kind::rectangle, {0, 0}, {20, 100}, 1), 1, {10, 50}, true},
        {"ellipse top", ellipse, 2, {610, 60}, true},
        {"ellipse centre", ellipse, 2, {610, 160}, false},
        {"ellipse box corner is outside the oval", ellipse, 2, {462, 62}, false},
        {"narrow ellipse hits inside", make(Kind::ellipse, {0, 0}, {15, 100}, 1), 1, {7.5, 50}, true},
        {"line midpoint", line, 2, {230, 395}, true},
        {"point 86.9 px from the line", line, 2, {230, 300}, false},
        {"beyond the end counts from the end", shortLine, 1, {105, 5}, true},
        {"exactly the tolerance past the end", shortLine, 1, {110, 0}, true},
        {"past the tolerance", shortLine, 1, {110.1, 0}, false},
        {"text interior", text, 2, {50, 25}, true},
        {"text 4 px outside", text, 2, {-4, -4}, true},
        {"text beyond 4 px, whatever the line width", text, 2, {-4.1, 0}, false},
        {"text right margin is half-open", text, 2, {104, 0}, false},
        {"text bottom-right inside the margin", text, 2, {103.9, 53.9}, true},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(c.annotation.hitTest(c.point, c.scale), c.hits) << c.title;
    }
}

TEST(AnnotationTest, DistanceToSegment) {
    struct Case {
        Point p1, p2, point;
        double expected;
    };
    const Case cases[] = {
        {{0, 0}, {100, 0}, {50, 7}, 7},         // perpendicular foot inside
        {{0, 0}, {100, 0}, {103, 4}, 5},        // beyond the end: to the nearer end point
        {{0, 0}, {100, 0}, {-6, -8}, 10},       // before the start
        {{5, 5}, {5, 5}, {8, 9}, 5},            // zero length measures from p1
        {{0, 0}, {0.005, 0}, {3, 4}, 5},        // shorter than 0.01: still from p1
        {{60, 320}, {400, 470}, {230, 300}, 86.917},
    };
    for (const auto& c : cases) {
        EXPECT_NEAR(make(Kind::line, c.p1, c.p2).distanceToSegment(c.point), c.expected, 0.01);
    }
}

TEST(AnnotationTest, HandlePoints) {
    const std::vector<Point> box{{10, 20}, {60, 20}, {110, 20}, {110, 45}, {110, 70}, {60, 70}, {10, 70}, {10, 45}};
    EXPECT_EQ(make(Kind::rectangle, {10, 20}, {110, 70}).handlePoints(), box);
    EXPECT_EQ(make(Kind::text, {110, 70}, {10, 20}).handlePoints(), box);
    const std::vector<Point> ends{{110, 70}, {10, 20}};
    EXPECT_EQ(make(Kind::line, {110, 70}, {10, 20}).handlePoints(), ends);
    EXPECT_EQ(make(Kind::arrow, {110, 70}, {10, 20}).handlePoints(), ends);
}

TEST(AnnotationTest, ResizedByEachHandle) {
    const Rect start{10, 10, 100, 100};
    struct Case {
        int handle;
        Point to;
        Rect expected;
    };
    const Case cases[] = {
        {4, {210, 160}, {10, 10, 200, 150}},
        {0, {210, 160}, {110, 110, 100, 50}},  // past the opposite corner: flips
        {0, {0, 5}, {0, 5, 110, 105}},
        {1, {999, 0}, {10, 0, 100, 110}},      // a side handle ignores the other coordinate
        {1, {0, 200}, {10, 110, 100, 90}},
        {2, {150, 0}, {10, 0, 140, 110}},
        {3, {0, 999}, {0, 10, 10, 100}},
        {5, {999, 50}, {10, 10, 100, 40}},
        {6, {0, 150}, {0, 10, 110, 140}},
        {7, {50, 999}, {50, 10, 60, 100}},
        {8, {500, 500}, {10, 10, 100, 100}},
        {-1, {500, 500}, {10, 10, 100, 100}},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Annotation::resized(start, c.handle, c.to), c.expected) << "handle " << c.handle;
    }
    EXPECT_EQ(Annotation::resized({110, 60, -100, -50}, 8, {0, 0}), (Rect{10, 10, 100, 50}));
}

TEST(AnnotationTest, ArrowHead) {
    struct Case {
        Point from, to;
        double width, head, shaftEndX;
    };
    const Case cases[] = {
        {{0, 0}, {400, 0}, 6, 24, 400 - 20.4},  // four stroke widths
        {{0, 0}, {400, 0}, 1, 12, 400 - 10.2},  // never shorter than 12
        {{0, 0}, {5, 0}, 6, 5, 0.75},           // never longer than the arrow
    };
    for (const auto& c : cases) {
        const ArrowGeometry arrow = arrowGeometry(c.from, c.to, c.width);
        EXPECT_DOUBLE_EQ(arrow.headLength, c.head);
        expectNear(arrow.shaftStart, c.from);
        expectNear(arrow.shaftEnd, {c.shaftEndX, 0});
        expectNear(arrow.tip, c.to);
        EXPECT_NEAR(distance(arrow.baseLeft, arrow.baseRight), 0.85 * c.head, 1e-9);
        expectNear((arrow.baseLeft + arrow.baseRight) * 0.5, {c.to.x - c.head, 0});
    }
    // Pointing down-left, the base stays perpendicular to the shaft.
    const ArrowGeometry diagonal = arrowGeometry({100, 0}, {0, 100}, 6);
    const Point base = diagonal.baseLeft - diagonal.baseRight;
    EXPECT_NEAR(base.x * -100 + base.y * 100, 0, 1e-9);
    // A zero-length arrow collapses onto its tip.
    const ArrowGeometry dot = arrowGeometry({7, 7}, {7, 7}, 6);
    expectNear(dot.baseLeft, {7, 7});
    expectNear(dot.shaftEnd, {7, 7});
}

}  // namespace
}  // namespace quorvel
