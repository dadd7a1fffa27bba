/*
 * Implements CanvasView's Qt glue and its editing commands. It turns Qt mouse and key events into
 * canvas-space pointer events and `CanvasKey` values, and carries out selection, styling,
 * deletion, nudging and undo/redo. The commands here that change annotations push a `CanvasStep`
 * before mutating and then emit `canvasDidChange`. Undo and redo first commit any open text edit,
 * so typed text is part of the state. `restore` then installs new annotation objects, replaces the
 * image only when it differs, and clears the selection and crop box.
 */
#include "editor/canvas_view.h"

#include "editor/annotation_drawing.h"
#include "editor/annotation_text_item.h"

#include <QApplication>
#include <QCursor>
#include <QGraphicsScene>
#include <QGraphicsSceneMouseEvent>
#include <QGraphicsView>
#include <QKeyEvent>

#include <algorithm>

namespace quorvel {
namespace {

// Unlisted keys become `other`, which `keyDown` refuses, so the event is left unaccepted for the
// window.
std::optional<CanvasKey> canvasKey(int qtKey) {
    switch (qtKey) {
    case Qt::Key_Backspace:
        return CanvasKey::deleteBackward;
    case Qt::Key_Delete:
        return CanvasKey::deleteForward;
    case Qt::Key_Escape:
        return CanvasKey::escape;
    case Qt::Key_Left:
        return CanvasKey::left;
    case Qt::Key_Right:
        return CanvasKey::right;
    case Qt::Key_Down:
        return CanvasKey::down;
    case Qt::Key_Up:
        return CanvasKey::up;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return CanvasKey::returnKey;
    default:
        return std::nullopt;
    }
}

// The position is in item coordinates, which are image pixels. The click count comes from the
// caller, since Qt delivers double clicks to a separate handler.
CanvasPointerEvent pointerEvent(const QGraphicsSceneMouseEvent& event, int clickCount) {
    return {{event.pos().x(), event.pos().y()}, clickCount, event.modifiers().testFlag(Qt::ShiftModifier)};
}

}  // namespace

// The scale is held at 1 or more. The default style is red with line width 3 and font size 24.
CanvasView::CanvasView(QImage image, double scale, QGraphicsItem* parent)
    : QGraphicsObject(parent),
      base(std::move(image)),
      scale(std::max(1.0, scale)),
      style{SystemColor::red, 3, 24} {
    // The canvas works in pixels; a resolution carried by the image must not rescale its drawing.
    base.setDevicePixelRatio(1);
    // Built after the ratio reset, so the cache sees plain pixels.
    screenCache = CanvasScreenCache(QPixmap::fromImage(base));
    // Focusable, so key presses reach `keyPressEvent`.
    setFlag(ItemIsFocusable);
    // Makes Qt fill the style option's exposed rect, which can narrow what a repaint draws.
    setFlag(ItemUsesExtendedStyleOption);
    setCursor(Qt::CrossCursor);
}

CanvasView::~CanvasView() = default;

QRectF CanvasView::boundingRect() const { return {0, 0, static_cast<qreal>(base.width()), static_cast<qreal>(base.height())}; }

void CanvasView::select(const AnnotationPtr& annotation) {
    // Reselecting the same annotation neither repaints nor signals.
    if (annotation == selection) {
        return;
    }
    selection = annotation;
    update();
    emit canvasSelectionDidChange();
}

void CanvasView::setTool(ToolKind tool) {
    currentTool = tool;
    setCursor(tool == ToolKind::select ? Qt::ArrowCursor : Qt::CrossCursor);
}

void CanvasView::setStrokeColor(Color color) {
    style.color = color;
    applyStyleToSelection();
}

void CanvasView::setLineWidth(double width) {
    style.lineWidth = width;
    applyStyleToSelection();
}

void CanvasView::setFontSize(double size) {
    style.fontSize = size;
    applyStyleToSelection();
}

void CanvasView::applyStyleToSelection() {
    if (!selection) {
        return;
    }
    // Pushed before any field changes, so undo returns the old style. Every setter call costs a
    // step, even with an unchanged value.
    pushUndo();
    selection->color = style.color;
    selection->lineWidth = style.lineWidth;
    // Only step numbers and texts take the font size; each is refitted to it, and an open editor
    // on the text is restyled.
    if (selection->kind == Annotation::Kind::stepNumber) {
        selection->fontSize = style.fontSize;
        fitStepNumber(*selection);
    } else if (selection->kind == Annotation::Kind::text) {
        selection->fontSize = style.fontSize;
        fitTextHeight(*selection);
        if (textItem != nullptr && edited == selection) {
            textItem->applyStyle(*selection, scale);
            layoutText();
        }
    }
    update();
    emit canvasDidChange();
}

// Keeps the top-left corner and the width; only the height is refitted.
void CanvasView::fitTextHeight(Annotation& annotation) const {
    const Rect r = annotation.normalizedRect();
    annotation.p1 = {r.minX(), r.minY()};
    annotation.p2 = {r.maxX(), r.minY() + fittingHeight(annotation, scale)};
}

CanvasStep CanvasView::currentStep() const { return {snapshotOf(annotations), base}; }

void CanvasView::pushUndo() { undoHistory.push(currentStep()); }

void CanvasView::undo() {
    commitTextEditing();
    // An empty result means nothing to undo; the beep is the only response.
    if (const auto step = undoHistory.undo(currentStep())) {
        restore(*step);
    } else {
        QApplication::beep();
    }
}

void CanvasView::redo() {
    commitTextEditing();
    if (const auto step = undoHistory.redo(currentStep())) {
        restore(*step);
    } else {
        QApplication::beep();
    }
}

void CanvasView::restore(const CanvasStep& step) {
    // Restored annotations are new objects, so nothing may keep pointing at the old ones.
    annotations = restored(step.annotations);
    // Only a crop changes the image, so equal cache keys skip the replacement.
    if (step.image.cacheKey() != base.cacheKey()) {
        replaceImage(step.image);
    }
    crop.reset();
    selection.reset();
    update();
    emit canvasSelectionDidChange();
    emit canvasDidChange();
}

void CanvasView::deleteSelection() {
    if (!selection) {
        return;
    }
    pushUndo();
    std::erase(annotations, selection);
    selection.reset();
    update();
    emit canvasSelectionDidChange();
    emit canvasDidChange();
}

void CanvasView::clearAll() {
    if (annotations.empty()) {
        return;
    }
    // Committing before the push puts the typed text into the saved step.
    commitTextEditing();
    pushUndo();
    annotations.clear();
    selection.reset();
    update();
    emit canvasSelectionDidChange();
    emit canvasDidChange();
}

bool CanvasView::keyDown(CanvasKey key, bool shift) {
    // Shift nudges by 10 pixels instead of 1.
    const double step = shift ? 10 : 1;
    switch (key) {
    case CanvasKey::deleteBackward:
    case CanvasKey::deleteForward:
        deleteSelection();
        return true;
    case CanvasKey::escape:
        cancelCrop();
        select(nullptr);
        return true;
    case CanvasKey::returnKey:
        // Without a crop box this is false, so Return goes on to the window.
        return cropToBox();
    case CanvasKey::left:
        nudgeSelection({-step, 0});
        return true;
    case CanvasKey::right:
        nudgeSelection({step, 0});
        return true;
    case CanvasKey::down:
        nudgeSelection({0, step});
        return true;
    case CanvasKey::up:
        nudgeSelection({0, -step});
        return true;
    case CanvasKey::other:
        return false;
    }
    return false;
}

void CanvasView::nudgeSelection(Point step) {
    if (!selection) {
        return;
    }
    pushUndo();
    selection->p1 = selection->p1 + step;
    selection->p2 = selection->p2 + step;
    update();
    emit canvasDidChange();
}

double CanvasView::magnification() const {
    if (scene() == nullptr || scene()->views().isEmpty()) {
        return 1;
    }
    // The first view's horizontal scale, floored: 0.01 becomes 0.05.
    return std::max(0.05, scene()->views().constFirst()->transform().m11());
}

void CanvasView::mousePressEvent(QGraphicsSceneMouseEvent* event) {
    // Accepting the press makes the item the mouse grabber, so it receives the following moves and
    // the release.
    event->accept();
    mouseDown(pointerEvent(*event, 1));
}

void CanvasView::mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) {
    event->accept();
    mouseDown(pointerEvent(*event, 2));
}

void CanvasView::mouseMoveEvent(QGraphicsSceneMouseEvent* event) { mouseDragged(pointerEvent(*event, 1)); }

void CanvasView::mouseReleaseEvent(QGraphicsSceneMouseEvent* event) { mouseUp(pointerEvent(*event, 1)); }

void CanvasView::keyPressEvent(QKeyEvent* event) {
    const CanvasKey key = canvasKey(event->key()).value_or(CanvasKey::other);
    // Unhandled keys stay unaccepted and propagate.
    event->setAccepted(keyDown(key, event->modifiers().testFlag(Qt::ShiftModifier)));
}

}  // namespace quorvel
