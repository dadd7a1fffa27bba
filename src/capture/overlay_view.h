#pragma once

#include "capture/screen_capturer.h"
#include "geometry/geometry.h"

#include <QRegion>
#include <QWidget>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {

// One display's frozen picture, dimmed, on which the user drags out a selection. Geometry here is in
// view coordinates: points from the view's bottom-left corner, y up.
class OverlayView : public QWidget {
public:
    // Key codes the view answers, as the rest of the program names them.
    static constexpr int spaceKeyCode = 49;
    static constexpr int escapeKeyCode = 53;

    explicit OverlayView(DisplayShot shot, QWidget* parent = nullptr);

    std::function<void(Rect)> onSelect;
    std::function<void()> onCancel;

    const DisplayShot& shot() const { return displayShot; }
    // Starts over on another picture: no selection, no windows to pick, the whole view to repaint.
    void setShot(DisplayShot shot);
    // Windows a click can take (view coordinates, topmost first); the one under the pointer is lit as
    // if selected until a drag begins. `pointer` is where the pointer is now.
    void setWindows(std::vector<Rect> windows, Point pointer);

    std::optional<Point> anchor;
    std::optional<Point> current;
    Point mouse;
    bool hasMoved = false;

    // The pointer and key steps, in view coordinates.
    void pointerMoved(Point location);
    void buttonDown(Point location);
    void dragged(Point location);
    void buttonUp(Point location);
    void rightButtonDown();
    // Takes the whole display, which then shows as the selection.
    void selectWholeDisplay();
    // False for keys the view leaves to others.
    bool keyDown(int keyCode);

    // A point in Qt's global coordinates, in this view's coordinates (not clamped to the view).
    Point viewPoint(QPointF globalPosition) const;
    // The key code of a Qt key, or -1 for keys the view has no code for.
    static int keyCode(int qtKey);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    // The view shows no focus: QWidget's default would repaint the whole display on focus changes.
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // The selection being dragged, when both ends are known.
    std::optional<Rect> selection() const;
    // A rectangle of ours (origin at the bottom-left, y up) in Qt's coordinates.
    QRectF qtRect(const Rect& rect) const;
    // The size label of `selection`: its text, and where its box lies, in our coordinates.
    struct SizeLabel {
        QString text;
        Rect box;
    };
    SizeLabel sizeLabel(const Rect& selection) const;
    // What changes on screen when the selection or the crosshair moves. Moves repaint only these,
    // since a repaint of a whole large display costs more than a frame.
    QRegion selectionArea(const Rect& selection) const;
    QRegion crosshairArea() const;

    DisplayShot displayShot;
    std::vector<Rect> windows;
    std::optional<Rect> litWindow;
};

}  // namespace quorvel
