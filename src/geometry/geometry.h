#pragma once

#include <algorithm>
#include <cmath>
#include <limits>

namespace quorvel {

// Plain double-precision geometry; the editor's space is image pixels with y growing downward.
struct Point {
    double x = 0;
    double y = 0;

    friend Point operator+(Point a, Point b) { return {a.x + b.x, a.y + b.y}; }
    friend Point operator-(Point a, Point b) { return {a.x - b.x, a.y - b.y}; }
    friend Point operator*(Point a, double k) { return {a.x * k, a.y * k}; }
    friend Point operator*(double k, Point a) { return a * k; }
    bool operator==(const Point&) const = default;
};

inline double distance(Point a, Point b) { return std::hypot(a.x - b.x, a.y - b.y); }

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    // The rectangle that contains nothing; what insetting past the middle gives.
    static Rect null() {
        const double inf = std::numeric_limits<double>::infinity();
        return {inf, inf, 0, 0};
    }
    static Rect spanning(Point a, Point b) {
        return {std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x), std::abs(b.y - a.y)};
    }

    bool isNull() const { return std::isinf(x) || std::isinf(y); }
    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    double midX() const { return x + width / 2; }
    double midY() const { return y + height / 2; }

    // Positive amounts shrink, negative ones grow; shrinking past the middle gives the null rectangle.
    Rect insetBy(double dx, double dy) const {
        if (isNull()) {
            return *this;
        }
        const Rect r{x + dx, y + dy, width - 2 * dx, height - 2 * dy};
        return r.width < 0 || r.height < 0 ? null() : r;
    }

    // Half-open: the right and bottom edges are outside.
    bool contains(Point p) const { return !isNull() && x <= p.x && p.x < maxX() && y <= p.y && p.y < maxY(); }

    bool operator==(const Rect&) const = default;
};

// Whether p lies inside the ellipse inscribed in r; an empty or null rectangle holds no ellipse.
inline bool ellipseContains(const Rect& r, Point p) {
    if (r.isNull() || r.width <= 0 || r.height <= 0) {
        return false;
    }
    const double nx = (p.x - r.midX()) / (r.width / 2);
    const double ny = (p.y - r.midY()) / (r.height / 2);
    return nx * nx + ny * ny <= 1;
}

}  // namespace quorvel
