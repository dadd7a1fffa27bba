/*
 * Turns one display's frozen picture into a selection surface. Qt mouse and key events are
 * converted to y-up view points and key codes and passed to the step methods. Those methods update
 * anchor, current, hasMoved, mouse and litWindow and end in onSelect or onCancel. paintEvent draws
 * the picture and then either the dimmed surround of the selection with its border and size label,
 * or a full dim with crosshair and hint. Pointer moves repaint only the regions that changed.
 */
#include "capture/overlay_view.h"

#include "capture/selection_geometry.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include <cmath>
#include <utility>

namespace quorvel {
namespace {

// 0.45 × 255 + 0.5 = 115.25, truncated to an alpha of 115.
const QColor dimColour(0, 0, 0, static_cast<int>(0.45 * 255 + 0.5));
const QString hintText = QStringLiteral("Drag to select an area   \u00b7   Esc to cancel");
const QString windowHintText = QStringLiteral("Click a window or drag to select an area   \u00b7   Esc to cancel");

QFont mediumFont(double points) {
    QFont font = QApplication::font();
    font.setPointSizeF(points);
    font.setWeight(QFont::Medium);
    return font;
}

// The +0.5 rounds the alpha: 0.75 gives 191.75, truncated to 191.
QColor black(double alpha) { return QColor(0, 0, 0, static_cast<int>(alpha * 255 + 0.5)); }

}  // namespace

OverlayView::OverlayView(DisplayShot shot, QWidget* parent) : QWidget(parent), displayShot(std::move(shot)) {
    // The view takes the size of the display's frame, in points.
    resize(static_cast<int>(displayShot.frame.width), static_cast<int>(displayShot.frame.height));
    // The frozen picture covers every pixel: nothing needs clearing first.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setMouseTracking(true);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::CrossCursor);
}

void OverlayView::setShot(DisplayShot shot) {
    // Resets every piece of selection state; giveBack passes an empty shot here.
    displayShot = std::move(shot);
    anchor.reset();
    current.reset();
    mouse = {};
    hasMoved = false;
    windows.clear();
    litWindow.reset();
    update();
}

void OverlayView::setWindows(std::vector<Rect> frames, Point pointer) {
    windows = std::move(frames);
    mouse = pointer;
    // The lit window is found at once, so it shows before the pointer first moves.
    litWindow = SelectionGeometry::windowAt(windows, pointer);
    update();
}

void OverlayView::pointerMoved(Point location) {
    // Taken before `mouse` changes, so both the old and the new crosshair strips are repainted.
    const QRegion before = crosshairArea();
    mouse = location;
    const std::optional<Rect> lit = SelectionGeometry::windowAt(windows, location);
    if (lit != litWindow) {
        litWindow = lit;
        update();
    } else if (!litWindow) {
        update(before + crosshairArea());
    }
}

void OverlayView::buttonDown(Point location) {
    anchor = current = location;
    // hasMoved stays false, so where windows can be picked the lit window keeps showing until a
    // drag.
    hasMoved = false;
    update();
}

void OverlayView::dragged(Point location) {
    const std::optional<Rect> before = selection();
    current = location;
    hasMoved = true;
    // After hasMoved is set, selection() always has a value. If nothing was shown as selected
    // before, the whole view repaints so the full dim and hint are cleared.
    update(before ? selectionArea(*before) + selectionArea(*selection()) : rect());
}

void OverlayView::buttonUp(Point location) {
    current = location;
    // Only a drag counts as a selection here. A plain click with no window list finds no lit
    // window and ends in onCancel.
    std::optional<Rect> r = hasMoved ? selection() : std::nullopt;
    // Where windows can be picked, a click takes the one under it, as does a slip too small to select.
    if (!r || !SelectionGeometry::isSelection(*r)) {
        r = litWindow;
    }
    if (r && SelectionGeometry::isSelection(*r)) {
        if (onSelect) {
            onSelect(*r);
        }
    } else if (onCancel) {
        onCancel();
    }
}

void OverlayView::selectWholeDisplay() {
    // Spans the whole view; a 1440×900 view gives the rectangle from 0,0 to 1440,900.
    anchor = Point{0, 0};
    current = Point{static_cast<double>(width()), static_cast<double>(height())};
    hasMoved = true;
    update();
    if (onSelect) {
        onSelect(Rect::spanning(*anchor, *current));
    }
}

void OverlayView::rightButtonDown() {
    if (onCancel) {
        onCancel();
    }
}

bool OverlayView::keyDown(int code) {
    // Space and Escape count as handled even when no callback is set, so QWidget never sees them.
    if (code == spaceKeyCode) {
        selectWholeDisplay();
        return true;
    }
    if (code == escapeKeyCode) {
        if (onCancel) {
            onCancel();
        }
        return true;
    }
    return false;
}

Point OverlayView::viewPoint(QPointF globalPosition) const {
    const QPointF local = mapFromGlobal(globalPosition);
    // Flips y: a local y of 100 in a view 900 high becomes 800.
    return {local.x(), height() - local.y()};
}

int OverlayView::keyCode(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Space:
        return spaceKeyCode;
    case Qt::Key_Escape:
        return escapeKeyCode;
    default:
        return -1;
    }
}

std::optional<Rect> OverlayView::selection() const {
    // The dragged rectangle shows once the pointer has moved, or at once when there are no windows
    // to pick; otherwise the lit window, if any, shows.
    if (anchor && current && (hasMoved || windows.empty())) {
        return Rect::spanning(*anchor, *current);
    }
    return litWindow;
}

// With a height of 900, a rectangle at y 100 with height 50 has maxY 150, so its Qt top is 750.
QRectF OverlayView::qtRect(const Rect& r) const { return QRectF(r.x, height() - r.maxY(), r.width, r.height); }

OverlayView::SizeLabel OverlayView::sizeLabel(const Rect& r) const {
    const QString text = QString::fromStdString(SelectionGeometry::sizeLabel(r, displayShot.scale));
    const QFontMetricsF metrics(mediumFont(12));
    const SelectionGeometry::Extent size{metrics.horizontalAdvance(text), metrics.height()};
    const Point origin = SelectionGeometry::labelOrigin(r, size, {static_cast<double>(width()),
                                                                  static_cast<double>(height())});
    // The box is 12 wider and 8 taller than the text; paintEvent insets it by 6 and 4 to place the
    // text.
    return {text, {origin.x, origin.y, size.width + 12, size.height + 8}};
}

// Margins cover the border drawn outside the selection, antialiased edges, and rounding at
// fractional scales.
QRegion OverlayView::selectionArea(const Rect& r) const {
    // insetBy with negative amounts grows the rectangle, here by 3 on each side.
    return QRegion(qtRect(r.insetBy(-3, -3)).toAlignedRect()) +
           QRegion(qtRect(sizeLabel(r).box.insetBy(-2, -2)).toAlignedRect());
}

QRegion OverlayView::crosshairArea() const {
    const int x = static_cast<int>(std::floor(mouse.x));
    const int y = static_cast<int>(std::floor(height() - mouse.y));
    // Each strip is 5 pixels wide and centred on a crosshair line drawn at mouse + 0.5.
    return QRegion(x - 2, 0, 5, height()) + QRegion(0, y - 2, width(), 5);
}

void OverlayView::mousePressEvent(QMouseEvent* event) {
    const Point location = viewPoint(event->globalPosition());
    if (event->button() == Qt::LeftButton) {
        buttonDown(location);
    } else if (event->button() == Qt::RightButton) {
        rightButtonDown();
    }
}

void OverlayView::mouseMoveEvent(QMouseEvent* event) {
    const Point location = viewPoint(event->globalPosition());
    if (event->buttons() & Qt::LeftButton) {
        dragged(location);
    } else {
        pointerMoved(location);
    }
}

void OverlayView::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() == Qt::LeftButton) {
        buttonUp(viewPoint(event->globalPosition()));
    }
}

void OverlayView::keyPressEvent(QKeyEvent* event) {
    if (!keyDown(keyCode(event->key()))) {
        QWidget::keyPressEvent(event);
    }
}

// Left empty on purpose, so focus changes cause no repaint.
void OverlayView::focusInEvent(QFocusEvent*) {}

void OverlayView::focusOutEvent(QFocusEvent*) {}

void OverlayView::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    const double w = width();
    const double h = height();

    // Source copies the picture's pixels as they are instead of blending them over the old
    // contents.
    painter.setCompositionMode(QPainter::CompositionMode_Source);
    painter.drawImage(QRectF(0, 0, w, h), displayShot.image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceOver);
    painter.setRenderHint(QPainter::Antialiasing);

    if (const std::optional<Rect> r = selection()) {
        // The four dim bands are above, below, left and right of the selection, the side ones only
        // as tall as the selection, so the selection stays undimmed.
        for (const Rect& band : {Rect{0, r->maxY(), w, h - r->maxY()}, Rect{0, 0, w, r->minY()},
                                 Rect{0, r->minY(), r->minX(), r->height},
                                 Rect{r->maxX(), r->minY(), w - r->maxX(), r->height}}) {
            painter.fillRect(qtRect(band), dimColour);
        }
        painter.setPen(QPen(Qt::white, 1));
        painter.setBrush(Qt::NoBrush);
        // Growing the rectangle by half a pixel puts the one-pixel pen just outside the selection.
        painter.drawRect(qtRect(r->insetBy(-0.5, -0.5)));

        const SizeLabel label = sizeLabel(*r);
        QPainterPath box;
        box.addRoundedRect(qtRect(label.box), 5, 5);
        painter.fillPath(box, black(0.75));
        painter.setFont(mediumFont(12));
        painter.setPen(Qt::white);
        painter.drawText(qtRect(label.box.insetBy(6, 4)), Qt::AlignLeft | Qt::AlignTop, label.text);
        // While a selection shows, neither the crosshair nor the hint is drawn.
        return;
    }

    painter.fillRect(QRectF(0, 0, w, h), dimColour);
    // Without antialiasing, lines at half-pixel offsets stay one pixel wide and sharp.
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setPen(QPen(QColor(255, 255, 255, static_cast<int>(0.55 * 255 + 0.5)), 1));
    painter.drawLine(QPointF(mouse.x + 0.5, 0), QPointF(mouse.x + 0.5, h));
    painter.drawLine(QPointF(0, h - (mouse.y + 0.5)), QPointF(w, h - (mouse.y + 0.5)));
    painter.setRenderHint(QPainter::Antialiasing);

    const QFont font = mediumFont(15);
    const QFontMetricsF metrics(font);
    const QString& hint = windows.empty() ? hintText : windowHintText;
    const double textWidth = metrics.horizontalAdvance(hint);
    const double textHeight = metrics.height();
    // The hint box is 28 wider and 16 taller than the text and centred horizontally. With y up,
    // its bottom edge lies three quarters of the height above the view's bottom.
    const double x = (w - textWidth) * 0.5 - 14;
    const double y = h * 0.75;
    QPainterPath box;
    box.addRoundedRect(qtRect({x, y, textWidth + 28, textHeight + 16}), 9, 9);
    painter.fillPath(box, black(0.65));
    painter.setFont(font);
    painter.setPen(Qt::white);
    painter.drawText(qtRect({x + 14, y + 8, textWidth, textHeight}), Qt::AlignLeft | Qt::AlignTop, hint);
}

}  // namespace quorvel
