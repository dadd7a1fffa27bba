/*
 * Converts between the application's global coordinates (origin at the primary display's
 * bottom-left, y up) and Qt's (y down, relative to the primary screen's geometry). Each conversion
 * takes the primary geometry explicitly, and overloads without it read the current primary screen.
 */
#include "platform/global_coordinates.h"

#include <QCursor>
#include <QGuiApplication>
#include <QScreen>

namespace quorvel::GlobalCoordinates {
namespace {

// The line y = 0 of global coordinates is the primary display's bottom edge.
double flippedY(double y, const QRectF& primary) { return primary.y() + primary.height() - y; }

// Without a primary screen the rectangle is empty, so x passes through unchanged and y is simply
// negated.
QRectF primaryGeometry() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? QRectF(screen->geometry()) : QRectF();
}

}  // namespace

QPointF toQt(Point point, const QRectF& primary) { return {primary.x() + point.x, flippedY(point.y, primary)}; }

Point fromQt(QPointF point, const QRectF& primary) { return {point.x() - primary.x(), flippedY(point.y(), primary)}; }

// Qt's top edge comes from the global top edge y + height. Example: on a 1920×1080 primary at the
// origin, a rect at y 0 with height 100 gets Qt y 1080 − 100 = 980.
QRectF toQt(const Rect& rect, const QRectF& primary) {
    return {primary.x() + rect.x, flippedY(rect.y + rect.height, primary), rect.width, rect.height};
}

Rect fromQt(const QRectF& rect, const QRectF& primary) {
    return {rect.x() - primary.x(), flippedY(rect.y() + rect.height(), primary), rect.width(), rect.height()};
}

QPointF toQt(Point point) { return toQt(point, primaryGeometry()); }
Point fromQt(QPointF point) { return fromQt(point, primaryGeometry()); }
QRectF toQt(const Rect& rect) { return toQt(rect, primaryGeometry()); }
Rect fromQt(const QRectF& rect) { return fromQt(rect, primaryGeometry()); }

Point pointerLocation() { return fromQt(QPointF(QCursor::pos())); }

// Under Wayland, Qt does not report the pointer's global position while it is outside the
// application's windows, so the position counts as known only on other platform plugins.
bool pointerKnownEverywhere() { return QGuiApplication::platformName() != QLatin1String("wayland"); }

}  // namespace quorvel::GlobalCoordinates
