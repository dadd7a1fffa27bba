/*
 * Turns mouse events on the canvas into edits. mouseDown chooses what a press does from the
 * current tool and what lies under the pointer and records it in drag; mouseDragged updates that
 * on each move; mouseUp finishes it. drag holds Creating, Moving, Resizing, Cropping or nothing.
 * Each press that changes annotations pushes undo first, so one gesture is one undo step. Shift
 * snaps lines to 45° steps and boxes to squares, and holds moves to one axis.
 */
#include "editor/annotation_drawing.h"
#include "editor/canvas_view.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <numbers>
#include <string>

namespace quorvel {
namespace {

AnnotationPtr topmostHit(const AnnotationList& annotations, Point point, double scale) {
    // Walking from the back finds the annotation drawn last, the one on top.
    for (auto it = annotations.rbegin(); it != annotations.rend(); ++it) {
        if ((*it)->hitTest(point, scale)) {
            return *it;
        }
    }
    return nullptr;
}

// The number after the highest step number on the canvas.
int nextStepNumber(const AnnotationList& annotations) {
    int highest = 0;
    for (const AnnotationPtr& a : annotations) {
        if (a->kind == Annotation::Kind::stepNumber) {
            // atoi gives 0 for text that is not a number, so such discs never raise the count.
            // Discs "1" and "3" give 4.
            highest = std::max(highest, std::atoi(a->text.c_str()));
        }
    }
    return highest + 1;
}

// The corners are the even handle indices.
bool isCorner(int handle) { return handle == 0 || handle == 2 || handle == 4 || handle == 6; }

// Shapes smaller than this many pixels are taken for a plain click and dropped.
constexpr double smallestShape = 4;

double createdSize(const Annotation& annotation) {
    if (annotation.isRectLike()) {
        const Rect r = annotation.normalizedRect();
        // A box under 4 wide reports 0, so both sides must reach 4; otherwise its height decides.
        // Both 10 × 2 and 2 × 10 are dropped.
        return r.width < smallestShape ? 0 : r.height;
    }
    return distance(annotation.p1, annotation.p2);
}

}  // namespace

std::optional<int> CanvasView::handleIndex(Point point, const Annotation& annotation) const {
    // The grab area stays 16 × 16 screen points at any zoom.
    const double reach = 8 / magnification();
    const std::vector<Point> handles = annotation.handlePoints();
    // The test is square, not round. On a tiny box where handles overlap, the earliest index in
    // handlePoints order wins.
    for (std::size_t i = 0; i < handles.size(); ++i) {
        if (std::abs(handles[i].x - point.x) <= reach && std::abs(handles[i].y - point.y) <= reach) {
            return static_cast<int>(i);
        }
    }
    return std::nullopt;
}

Point CanvasView::constrained(Point from, Point to, Annotation::Kind kind) {
    const Point d = to - from;
    // The angle is rounded to the nearest 45° and the length kept. d = (10,3) snaps to angle 0,
    // giving about (10.44, 0).
    if (kind == Annotation::Kind::line || kind == Annotation::Kind::arrow) {
        const double step = std::numbers::pi / 4;
        const double angle = std::round(std::atan2(d.y, d.x) / step) * step;
        const double length = std::hypot(d.x, d.y);
        return from + Point{length * std::cos(angle), length * std::sin(angle)};
    }
    // A box takes the larger side on both axes, keeping each sign: (10,-3) becomes (10,-10).
    const double side = std::max(std::abs(d.x), std::abs(d.y));
    return from + Point{d.x < 0 ? -side : side, d.y < 0 ? -side : side};
}

void CanvasView::mouseDown(const CanvasPointerEvent& event) {
    const Point p = event.location;
    // With any other tool, the click that ends an edit also goes on to act.
    if (commitTextEditing() && currentTool == ToolKind::text) {
        return;  // that click only ends the edit
    }
    // A double-click on a text with the select tool opens it for editing; any other double-click
    // is handled as a single press.
    if (event.clickCount == 2 && currentTool == ToolKind::select) {
        const AnnotationPtr hit = topmostHit(annotations, p, scale);
        if (hit && hit->kind == Annotation::Kind::text) {
            select(hit);
            beginTextEditing(hit, false);
            return;
        }
    }
    switch (currentTool) {
    case ToolKind::select:
        if (selection) {
            if (const auto handle = handleIndex(p, *selection)) {
                // Handles of the selection win over any annotation lying above them.
                pushUndo();
                // The start rect and font are kept so each drag event resizes from the state at
                // the press rather than adding up changes.
                drag = Resizing{*handle, selection->normalizedRect(), selection->fontSize};
                return;
            }
        }
        selectAt(p);
        break;
    case ToolKind::text:
        startText(p);
        break;
    case ToolKind::stepNumber:
        startStepNumber(p);
        break;
    case ToolKind::rectangle:
    case ToolKind::ellipse:
    case ToolKind::line:
    case ToolKind::arrow:
    case ToolKind::pixelate:
    case ToolKind::blur:
    case ToolKind::highlighter:
        // Each tool listed here must map to an annotation kind, since the optional is
        // dereferenced.
        startCreating(p, *kindForTool(currentTool));
        break;
    }
    update();
}

void CanvasView::selectAt(Point point) {
    const AnnotationPtr hit = topmostHit(annotations, point, scale);
    select(hit);
    if (hit) {
        pushUndo();
        // The original points and the press point let every move set the position as origin plus
        // delta, without drift.
        drag = Moving{hit->p1, hit->p2, point};
    } else {
        // Dragging on the bare picture draws a crop box.
        crop.reset();
        drag = Cropping{point};
    }
}

void CanvasView::startCreating(Point point, Annotation::Kind kind) {
    // The shape starts as a single point at the press. Undo is pushed before it is added, so
    // undoing removes it, and the selection is cleared while it is drawn.
    auto created = std::make_shared<Annotation>(
        Annotation{kind, point, point, style.color, style.lineWidth, style.fontSize, ""});
    pushUndo();
    annotations.push_back(created);
    drag = Creating{created};
    select(nullptr);
}

void CanvasView::startText(Point point) {
    // A new text box is 240 × scale wide and one line high, the same 1.4 × font used by
    // fittingHeight; font 12 at scale 2 gives 480 × 33.6.
    const Point size{240 * scale, style.fontSize * scale * 1.4};
    auto created = std::make_shared<Annotation>(
        Annotation{Annotation::Kind::text, point, point + size, style.color, style.lineWidth, style.fontSize, ""});
    pushUndo();
    annotations.push_back(created);
    select(created);
    beginTextEditing(created, true);
    // No drag follows; typing goes to the overlay.
    drag = std::monostate{};
}

void CanvasView::startStepNumber(Point point) {
    // The disc is numbered one past the highest and sized around the click.
    auto created = std::make_shared<Annotation>(Annotation{Annotation::Kind::stepNumber, point, point, style.color,
                                                           style.lineWidth, style.fontSize,
                                                           std::to_string(nextStepNumber(annotations))});
    fitStepNumber(*created);
    pushUndo();
    annotations.push_back(created);
    select(nullptr);
    drag = std::monostate{};
    // No drag is started, so mouseUp will not report the change; it is reported here.
    emit canvasDidChange();
}

void CanvasView::fitStepNumber(Annotation& annotation) const {
    const Rect r = annotation.normalizedRect();
    const Point middle{r.midX(), r.midY()};
    const double half = stepNumberDiameter(annotation.fontSize, scale) / 2;
    annotation.p1 = middle - Point{half, half};
    annotation.p2 = middle + Point{half, half};
}

void CanvasView::mouseDragged(const CanvasPointerEvent& event) {
    Point p = event.location;
    // While creating, p1 stays at the press and p2 follows the pointer.
    if (const auto* creating = std::get_if<Creating>(&drag)) {
        Annotation& a = *creating->annotation;
        if (event.shift) {
            p = constrained(a.p1, p, a.kind);
        }
        a.p2 = p;
    } else if (const auto* moving = std::get_if<Moving>(&drag)) {
        // With no selection, a move or resize does nothing.
        if (!selection) {
            return;
        }
        Point delta = p - moving->start;
        if (event.shift) {
            // Keep the larger component; a tie moves vertically.
            (std::abs(delta.x) > std::abs(delta.y) ? delta.y : delta.x) = 0;
        }
        // Both points move by the same delta, so the shape and size are kept.
        selection->p1 = moving->origin1 + delta;
        selection->p2 = moving->origin2 + delta;
    } else if (const auto* resizing = std::get_if<Resizing>(&drag)) {
        if (!selection) {
            return;
        }
        resizeSelection(*resizing, p, event.shift);
    } else if (const auto* cropping = std::get_if<Cropping>(&drag)) {
        // The crop box is clamped to the picture, so dragging past an edge stops at it.
        const auto inside = [this](Point q) {
            return Point{std::clamp(q.x, 0.0, boundingRect().width()), std::clamp(q.y, 0.0, boundingRect().height())};
        };
        crop = Rect::spanning(inside(cropping->start), inside(p));
    } else {
        // With no drag in progress there is nothing to repaint.
        return;
    }
    update();
}

void CanvasView::resizeSelection(const Resizing& resizing, Point p, bool shift) {
    Annotation& a = *selection;
    if (!a.isRectLike()) {
        // For a line or arrow, handle 0 is p1 and any other handle is p2; Shift constrains the
        // dragged end relative to the fixed one.
        const bool movesStart = resizing.handle == 0;
        if (shift) {
            p = constrained(movesStart ? a.p2 : a.p1, p, a.kind);
        }
        (movesStart ? a.p1 : a.p2) = p;
        return;
    }
    // The box is computed from the start rect, not the current one.
    Rect r = Annotation::resized(resizing.startRect, resizing.handle, p);
    if (a.kind == Annotation::Kind::text) {
        // The height test keeps the ratio from dividing by a near-zero start height.
        if (isCorner(resizing.handle) && resizing.startRect.height > 1) {
            // Corners scale the font with the height, never below 6 points or 5 % of the start size.
            const double ratio = std::max(r.height / resizing.startRect.height, 0.05);
            a.fontSize = std::max(resizing.startFont * ratio, 6.0);
        }
        // Measured at the width the box had before this event.
        r.height = fittingHeight(a, scale);
    } else if (a.kind == Annotation::Kind::stepNumber) {
        // The digits follow the disc.
        a.fontSize = std::max(std::min(r.width, r.height) / stepNumberDiameter(1, scale), 1.0);
    }
    // The box is stored normalized, with p1 top-left and p2 bottom-right.
    a.p1 = {r.minX(), r.minY()};
    a.p2 = {r.maxX(), r.maxY()};
}

void CanvasView::mouseUp(const CanvasPointerEvent&) {
    // A move or resize already pushed its undo step at the press, so only the change is reported.
    if (std::holds_alternative<Moving>(drag) || std::holds_alternative<Resizing>(drag)) {
        emit canvasDidChange();
    } else if (const auto* creating = std::get_if<Creating>(&drag)) {
        const AnnotationPtr a = creating->annotation;
        if (createdSize(*a) < smallestShape) {
            // Withdraw the shape with its undo step; the redo steps it cleared stay cleared.
            std::erase(annotations, a);
            undoHistory.withdrawNewest();
        } else {
            // A finished box is stored with p1 top-left and p2 bottom-right, whichever way it was
            // dragged.
            if (a->isRectLike()) {
                const Rect r = a->normalizedRect();
                a->p1 = {r.minX(), r.minY()};
                a->p2 = {r.maxX(), r.maxY()};
            }
            emit canvasDidChange();
        }
    } else if (std::holds_alternative<Cropping>(drag) && crop &&
               (crop->width < smallestShape || crop->height < smallestShape)) {
        crop.reset();  // a plain click
    }
    // The gesture ends whatever it was, so the next press starts fresh.
    drag = std::monostate{};
    update();
}

}  // namespace quorvel
