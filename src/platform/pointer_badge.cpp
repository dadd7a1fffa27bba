/*
 * Places a pointer badge diagonally off the pointer, flipping each axis separately to the
 * pointer's other side near the area's far edge.
 */
#include "platform/pointer_badge.h"

namespace quorvel {
namespace {

constexpr int gapFromPointer = 24;

}  // namespace

QPoint badgePlaceBeside(QPoint pointer, QSize size, QRect area) {
    QPoint place = pointer + QPoint(gapFromPointer, gapFromPointer);
    // Pointer x 1900, width 100, right edge 1919: 1924 + 100 overflows, so x becomes 1776.
    if (place.x() + size.width() > area.right()) {
        place.setX(pointer.x() - gapFromPointer - size.width());
    }
    if (place.y() + size.height() > area.bottom()) {
        place.setY(pointer.y() - gapFromPointer - size.height());
    }
    return place;
}

}  // namespace quorvel
