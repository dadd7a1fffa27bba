#pragma once

#include <optional>

namespace quorvel {

struct FrameSize {
    double width = 0;
    double height = 0;
};

// How large an editor window opens for an image, and at what zoom.
struct EditorWindowSize {
    double fit;            // the largest zoom at which the image fits in 85 % of the visible frame
    double zoom;           // the zoom used: fit, but never above one image point per screen point
    FrameSize content;     // the window's content in points, toolbar included
    double magnification;  // the canvas view's magnification: zoom in image pixels per screen point
};

inline constexpr double editorToolbarHeight = 48;
inline constexpr double editorMinimumContentWidth = 620;

// `visibleFrame` is the main screen's visible area in points; without one, 1440 × 900 stands in.
// A scale below 1 counts as 1.
EditorWindowSize editorWindowSize(FrameSize imagePixels, double scale, std::optional<FrameSize> visibleFrame);

}  // namespace quorvel
