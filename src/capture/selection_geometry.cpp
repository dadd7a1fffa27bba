/*
 * Turns a selection drawn in one display's view (points, y up) into a pixel crop, global
 * coordinates, a size label and its position, and finds the display or window under a point. The
 * functions keep no state and do not call each other, apart from isSelection guarding cropRect.
 * windowsOnDisplay produces the list that windowAt searches, and both keep the topmost-first
 * order.
 */
#include "capture/selection_geometry.h"

#include <algorithm>
#include <cmath>

namespace quorvel::SelectionGeometry {
namespace {

// Halves away from zero, as the label and the crop size round.
long rounded(double value) { return std::lround(value); }

}  // namespace

// Both sides must reach minimumSide: a 3 × 2 selection is a click.
bool isSelection(const Rect& selection) { return selection.width >= minimumSide && selection.height >= minimumSide; }

std::optional<PixelRect> cropRect(const Rect& selection, Extent framePoints, int pixelWidth, int pixelHeight) {
    // A zero or negative frame side would divide by zero in the scale below.
    if (!isSelection(selection) || framePoints.width <= 0 || framePoints.height <= 0) {
        return std::nullopt;
    }
    const double sx = pixelWidth / framePoints.width;
    const double sy = pixelHeight / framePoints.height;
    const double x = std::floor(sx * selection.minX());
    // Image rows count from the top, so the selection's top edge is flipped: frame height 900,
    // scale 2 and maxY 150 give row floor(2 × 750) = 1500.
    const double y = std::floor(sy * (framePoints.height - selection.maxY()));
    // The origin is floored but the size rounded, so a width of 50.4 points at scale 2 gives 101
    // pixels wherever it starts.
    const double width = static_cast<double>(rounded(sx * selection.width));
    const double height = static_cast<double>(rounded(sy * selection.height));
    // Clipping happens after scaling, so a selection starting at x −5 points starts at pixel 0 and
    // loses the columns left of the image.
    const double left = std::max(x, 0.0);
    const double top = std::max(y, 0.0);
    const double right = std::min(x + width, static_cast<double>(pixelWidth));
    const double bottom = std::min(y + height, static_cast<double>(pixelHeight));
    // A selection lying wholly outside the image leaves nothing to crop.
    if (right <= left || bottom <= top) {
        return std::nullopt;
    }
    return PixelRect{static_cast<int>(left), static_cast<int>(top), static_cast<int>(right - left),
                     static_cast<int>(bottom - top)};
}

Rect globalRect(const Rect& selection, const Rect& frame) {
    return {frame.minX() + selection.minX(), frame.minY() + selection.minY(), selection.width, selection.height};
}

std::string sizeLabel(const Rect& selection, double scale) {
    const auto text = [](double value) { return std::to_string(rounded(value)); };
    // Each figure is rounded on its own, halves away from zero: 10.5 × 4 at scale 2 reads "11 × 4
    // (21 × 8 px)".
    return text(selection.width) + " \u00d7 " + text(selection.height) + "  (" + text(selection.width * scale) +
           " \u00d7 " + text(scale * selection.height) + " px)";
}

Point labelOrigin(const Rect& selection, Extent text, Extent view) {
    double y = selection.maxY() + 8;
    // With y up, the label goes above the selection unless its box and 8 points of margin would
    // pass the view's top; it then goes under: view height 900, text height 20, maxY 880 gives 916
    // > 900, so y becomes minY − 36.
    if (y + text.height + 8 > view.height) {
        y = selection.minY() - text.height - 16;
    }
    // min is applied last, so the right-edge limit wins: view width 1000, text width 200 and minX
    // 900 give x = 784.
    const double x = std::min(view.width - text.width - 16, std::max(selection.minX(), 4.0));
    return {x, y};
}

std::size_t displayIndexContaining(std::span<const Rect> frames, Point point) {
    const auto found = std::ranges::find_if(frames, [&](const Rect& frame) { return frame.contains(point); });
    return found == frames.end() ? 0 : static_cast<std::size_t>(found - frames.begin());
}

std::vector<Rect> windowsOnDisplay(std::span<const Rect> frames, const Rect& frame) {
    std::vector<Rect> windows;
    for (const Rect& window : frames) {
        const double left = std::max(window.minX(), frame.minX());
        const double bottom = std::max(window.minY(), frame.minY());
        // The overlap of the window and the frame; with y up, "bottom" is the larger minY and
        // "top" the smaller maxY.
        const double right = std::min(window.maxX(), frame.maxX());
        const double top = std::min(window.maxY(), frame.maxY());
        if (right > left && top > bottom) {
            // Moved to the frame's origin: frame (1440, 0, 1920, 1080) and window (1400, 100, 200,
            // 300) give (0, 100, 160, 300).
            windows.push_back({left - frame.minX(), bottom - frame.minY(), right - left, top - bottom});
        }
    }
    return windows;
}

std::optional<Rect> windowAt(std::span<const Rect> windows, Point point) {
    const auto found = std::ranges::find_if(windows, [&](const Rect& window) { return window.contains(point); });
    // The first match is the topmost, because the list is ordered topmost first.
    return found == windows.end() ? std::nullopt : std::optional<Rect>(*found);
}

Point menuLocation(const Rect& capture, Point pointer) {
    // Six points in from the left and six below the top edge; a capture exactly 40 points wide
    // opens at the pointer.
    return capture.width > 40 ? Point{capture.minX() + 6, capture.maxY() - 6} : pointer;
}

}  // namespace quorvel::SelectionGeometry
