#pragma once

#include "geometry/geometry.h"

#include <cstddef>
#include <optional>
#include <span>
#include <string>
#include <vector>

// The arithmetic of region selection, free of any toolkit. Points, bottom-left origin, y up, unless a
// name says pixels.
namespace quorvel::SelectionGeometry {

// Selections narrower or lower than this many points are taken as a click and cancel.
inline constexpr double minimumSide = 3;

struct PixelRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;
    bool operator==(const PixelRect&) const = default;
};

struct Extent {
    double width = 0;
    double height = 0;
};

// Whether a selection is large enough to capture.
bool isSelection(const Rect& selection);

// The pixels of a display's image (rows from the top) that a selection in its view covers, clipped to
// the image. None for a selection under the minimum or one that covers no pixel of the image.
std::optional<PixelRect> cropRect(const Rect& selection, Extent framePoints, int pixelWidth, int pixelHeight);

// The selection in global coordinates; not clipped to the display.
Rect globalRect(const Rect& selection, const Rect& frame);

// "50 × 30  (101 × 60 px)" for a 50.4 × 30.2 selection at scale 2.
std::string sizeLabel(const Rect& selection, double scale);

// Where the size label's box starts, given the text's size and the view's: above the selection, or
// below it near the top; never left of 4 points, and never closer than 4 points to the right edge,
// which wins when both cannot hold.
Point labelOrigin(const Rect& selection, Extent text, Extent view);

// The first frame containing `point` (half-open), or 0 when none does. `frames` is not empty.
std::size_t displayIndexContaining(std::span<const Rect> frames, Point point);

// The windows of `frames` (global coordinates, topmost first) as a display whose frame is `frame` shows
// them: in its view's coordinates, each cut to the display; windows off the display are left out, and
// the order is kept.
std::vector<Rect> windowsOnDisplay(std::span<const Rect> frames, const Rect& frame);

// The topmost of `windows` (topmost first) that holds `point`; none over the desktop.
std::optional<Rect> windowAt(std::span<const Rect> windows, Point point);

// Where the destination menu opens: just inside the top-left corner of captures wider than 40 points,
// at the pointer otherwise.
Point menuLocation(const Rect& capture, Point pointer);

}  // namespace quorvel::SelectionGeometry
