#pragma once

#include "editor/color.h"
#include "geometry/geometry.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// One mark drawn over the image. Points are in image pixels (top-left origin, y down); line width and
// font size are in points and are multiplied by the canvas's scale when drawn. The canvas holds
// annotations by pointer and compares them by identity; copies are new annotations.
struct Annotation {
    // Pixelate and blur replace the picture's pixels in their box; a highlighter tints it; a step number
    // is a numbered disc inscribed in its box, its number kept in `text`.
    enum class Kind : int {
        rectangle = 0,
        ellipse = 1,
        line = 2,
        arrow = 3,
        text = 4,
        pixelate = 5,
        blur = 6,
        highlighter = 7,
        stepNumber = 8
    };

    static std::optional<Kind> kindFromRaw(int raw);

    Kind kind;
    Point p1;
    Point p2;
    Color color;
    double lineWidth;
    double fontSize;
    std::string text;  // UTF-8; empty for every kind but text and step number

    bool operator==(const Annotation&) const = default;

    bool isRectLike() const;
    // Pixelate and blur: boxes whose pixels are replaced.
    bool isRedaction() const;
    // p1 and p2 may lie in any order; box operations work on this rectangle.
    Rect normalizedRect() const;
    // The selection bounds: the box grown by max(8, line width × scale).
    Rect bounds(double scale) const;
    bool hitTest(Point point, double scale) const;
    double distanceToSegment(Point point) const;
    // Eight points clockwise from the top-left corner for a box, or p1 and p2 for a line or arrow.
    std::vector<Point> handlePoints() const;
    // The box after handle `handle` (an index of handlePoints) is dragged to `to`; normalized, so it flips.
    static Rect resized(const Rect& rect, int handle, Point to);
};

// Where the parts of an arrow drawn with stroke width `width` (already scaled) lie.
struct ArrowGeometry {
    double headLength;
    Point shaftStart;
    Point shaftEnd;
    Point tip;
    Point baseLeft;
    Point baseRight;
};

ArrowGeometry arrowGeometry(Point from, Point to, double width);

}  // namespace quorvel
