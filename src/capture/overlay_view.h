#pragma once

#include "capture/screen_capturer.h"
#include "editor/geometry.h"

#include <QWidget>

#include <functional>
#include <optional>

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
    // Starts over on another picture: no selection, the whole view to repaint.
    void setShot(DisplayShot shot);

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

    DisplayShot displayShot;
};

}  // namespace quorvel
