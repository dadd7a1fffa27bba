/*
 * Holds the geometry of one annotation: it checks a stored kind number, hit-tests by kind, and
 * gives the selection bounds, the resize handles and the parts of an arrow. Every box operation
 * goes through normalizedRect, so p1 and p2 may lie in any order. handlePoints and resized share
 * one handle numbering, clockwise from the top-left corner, so an index found with one can be
 * passed to the other. None of these functions changes the annotation.
 */
#include "editor/annotation.h"

namespace quorvel {

std::optional<Annotation::Kind> Annotation::kindFromRaw(int raw) {
    // The highest valid value is stepNumber's. For example, 9 or -1 gives nullopt, and 0 to 8 cast
    // straight to their kinds.
    if (raw < 0 || raw > static_cast<int>(Kind::stepNumber)) {
        return std::nullopt;
    }
    return static_cast<Kind>(raw);
}

// Text, the redactions, the highlighter and the step number all count as boxes; only line and
// arrow do not.
bool Annotation::isRectLike() const { return kind != Kind::line && kind != Kind::arrow; }

bool Annotation::isRedaction() const { return kind == Kind::pixelate || kind == Kind::blur; }

Rect Annotation::normalizedRect() const { return Rect::spanning(p1, p2); }

Rect Annotation::bounds(double scale) const {
    // The margin is in image pixels. Width 3 at scale 2 gives max(8, 6) = 8, and width 5 at scale
    // 2 gives 10.
    const double grow = std::max(8.0, lineWidth * scale);
    return normalizedRect().insetBy(-grow, -grow);
}

bool Annotation::hitTest(Point point, double scale) const {
    const Rect box = normalizedRect();
    // t is the tolerance on either side of an outline or segment, never less than 10 pixels. A
    // hollow rectangle or ellipse hits only within t of its outline, not in its middle.
    const double t = std::max(10.0, lineWidth * scale);
    switch (kind) {
    case Kind::rectangle:
        return box.insetBy(-t, -t).contains(point) && !box.insetBy(t, t).contains(point);
    case Kind::ellipse:
        return ellipseContains(box.insetBy(-t, -t), point) && !ellipseContains(box.insetBy(t, t), point);
    case Kind::line:
    case Kind::arrow:
        return distanceToSegment(point) <= t;
    case Kind::text:
    case Kind::pixelate:
    case Kind::blur:
    case Kind::highlighter:
    case Kind::stepNumber:
        // Filled boxes hit anywhere inside, and a little around them.
        return box.insetBy(-4, -4).contains(point);
    }
    // Every enumerator returns inside the switch, so this is reached only by a value outside the
    // enum.
    return false;
}

double Annotation::distanceToSegment(Point point) const {
    const Point d = p2 - p1;
    const double lengthSquared = d.x * d.x + d.y * d.y;
    // A segment of near-zero length is treated as the point p1.
    if (lengthSquared < 0.0001) {
        return distance(point, p1);
    }
    // u is the point's projection as a fraction of the segment, clamped so a point past either end
    // is measured to that end. With p1 (0,0), p2 (10,0) and point (15,3), u = 1.5 clamps to 1, and
    // the distance to (10,0) is about 5.83.
    const double u = std::clamp(((point.x - p1.x) * d.x + (point.y - p1.y) * d.y) / lengthSquared, 0.0, 1.0);
    return distance(point, p1 + u * d);
}

std::vector<Point> Annotation::handlePoints() const {
    if (!isRectLike()) {
        return {p1, p2};
    }
    const Rect r = normalizedRect();
    return {{r.minX(), r.minY()}, {r.midX(), r.minY()}, {r.maxX(), r.minY()}, {r.maxX(), r.midY()},
            {r.maxX(), r.maxY()}, {r.midX(), r.maxY()}, {r.minX(), r.maxY()}, {r.minX(), r.midY()}};
}

// This works from the rect given rather than the current one, so each call sets edges from the
// drag's start state. Dragging handle 3 of a 10..50 box to x = 0 makes the box 0..10 once it is
// normalized. An index outside 0..7 moves no edge.
Rect Annotation::resized(const Rect& rect, int handle, Point to) {
    double minX = rect.minX();
    double minY = rect.minY();
    double maxX = rect.maxX();
    double maxY = rect.maxY();
    // Handles run clockwise from the top-left corner; each moves the edges it sits on.
    const bool movesTop = handle == 0 || handle == 1 || handle == 2;
    const bool movesRight = handle == 2 || handle == 3 || handle == 4;
    const bool movesBottom = handle == 4 || handle == 5 || handle == 6;
    const bool movesLeft = handle == 6 || handle == 7 || handle == 0;
    if (movesTop) {
        minY = to.y;
    }
    if (movesRight) {
        maxX = to.x;
    }
    if (movesBottom) {
        maxY = to.y;
    }
    if (movesLeft) {
        minX = to.x;
    }
    return Rect::spanning({minX, minY}, {maxX, maxY});
}

ArrowGeometry arrowGeometry(Point from, Point to, double width) {
    const Point d = to - from;
    // The 0.001 floor keeps coincident points from dividing by zero.
    const double length = std::max(std::hypot(d.x, d.y), 0.001);
    // The head is 4 × width, at least 12, and never longer than the arrow itself. Width 2 on a
    // 100-long arrow gives 12, width 5 gives 20, and an 8-long arrow gets an 8 head.
    const double head = std::min(std::max(4 * width, 12.0), length);
    const Point u = d * (1 / length);
    const Point normal{-u.y, u.x};
    const Point base = to - head * u;
    // The base is 0.85 × head across, so a 12 head has a base 10.2 wide.
    const double halfBase = 0.425 * head;
    // The shaft stops inside the head so that its round cap cannot poke through the tip.
    return {head, from, to - 0.85 * head * u, to, base + halfBase * normal, base - halfBase * normal};
}

}  // namespace quorvel
