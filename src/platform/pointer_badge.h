#pragma once

#include <QImage>
#include <QPoint>
#include <QRect>
#include <QSize>

namespace quorvel {

// A small picture beside the pointer that the compositor keeps above every window without giving it the
// focus or the pointer's input, for desktops where a window of ours can be neither placed nor kept
// out of the focus. Gone from the screen when destroyed: the next frame the compositor draws is
// without it.
class PointerBadge {
public:
    virtual ~PointerBadge() = default;
    // Device pixels per point where the badge shows, for a sharp picture.
    virtual double pixelRatio() const = 0;
    // Shows `picture` (its device pixel ratio says its size in points) beside the pointer where the
    // first call found it; later calls replace the picture in place.
    virtual void show(const QImage& picture) = 0;
};

// Where a badge of `size` goes beside `pointer` inside `area`: below and right of it, or on its other
// side near the area's right or bottom edge, so that it never hides what the pointer aims at.
QPoint badgePlaceBeside(QPoint pointer, QSize size, QRect area);

}  // namespace quorvel
