#pragma once

#include "geometry/geometry.h"

#include <QPointF>
#include <QRectF>

namespace quorvel {

// Global screen coordinates in points have their origin at the bottom-left corner of the primary display
// and y growing upward; Qt's have their origin at the top-left of the virtual desktop and y growing
// downward. Every conversion between the two goes through here.
namespace GlobalCoordinates {

// Pure forms: `primary` is the primary display's rectangle in Qt's coordinates.
QPointF toQt(Point point, const QRectF& primary);
Point fromQt(QPointF point, const QRectF& primary);
// A rectangle's origin is its bottom-left corner in global coordinates and its top-left corner in Qt's.
QRectF toQt(const Rect& rect, const QRectF& primary);
Rect fromQt(const QRectF& rect, const QRectF& primary);

// The same against the primary screen of the running application.
QPointF toQt(Point point);
Point fromQt(QPointF point);
QRectF toQt(const Rect& rect);
Rect fromQt(const QRectF& rect);

// The pointer's current location in global coordinates.
Point pointerLocation();
// False where the system tells a program where the pointer is only while it is over one of the
// program's own windows (Wayland): there pointerLocation() is where it was last seen.
bool pointerKnownEverywhere();

}  // namespace GlobalCoordinates
}  // namespace quorvel
