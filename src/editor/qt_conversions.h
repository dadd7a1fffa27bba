/*
 * Converts the editor's own colour, point and rectangle values to and from their Qt equivalents,
 * one field to one field.
 */
#pragma once

#include "editor/color.h"
#include "geometry/geometry.h"

#include <QColor>
#include <QPointF>
#include <QRectF>

namespace quorvel {

inline QColor toQColor(Color c) { return QColor(c.red, c.green, c.blue, c.alpha); }
inline Color fromQColor(const QColor& c) {
    // Converting to RGB first lets a colour given in another spec, such as HSV, yield its red,
    // green, blue and alpha, each 0 to 255.
    const QColor rgb = c.toRgb();
    return {static_cast<std::uint8_t>(rgb.red()), static_cast<std::uint8_t>(rgb.green()),
            static_cast<std::uint8_t>(rgb.blue()), static_cast<std::uint8_t>(rgb.alpha())};
}
inline QPointF toQPointF(Point p) { return {p.x, p.y}; }
inline QRectF toQRectF(const Rect& r) { return {r.x, r.y, r.width, r.height}; }

}  // namespace quorvel
