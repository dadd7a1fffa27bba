#pragma once

#include "editor/annotation.h"
#include "editor/canvas_screen_cache.h"
#include "editor/redaction_patches.h"
#include "editor/tool_table.h"
#include "editor/undo_history.h"

#include <QGraphicsObject>
#include <QImage>
#include <QPixmap>

#include <optional>
#include <variant>


namespace quorvel {

class AnnotationTextItem;

// A pointer event in canvas space (image pixels, top-left origin).
struct CanvasPointerEvent {
    Point location;
    int clickCount = 1;
    bool shift = false;
};

// The keys the canvas acts on, by meaning.
enum class CanvasKey { deleteBackward, deleteForward, escape, left, right, down, up, returnKey, other };

// One undo step of the canvas: its annotations and the picture under them, which only a crop changes
// (the picture is shared, not copied).
struct CanvasStep {
    Snapshot annotations;
    QImage image;
};

// The canvas: one image and its annotations, edited with pointer and keys, with snapshot undo, in-place
// text editing, screen drawing and export. Its item space is the image's pixels; the zoom belongs to
// the view that shows it. Listeners connect to its two signals.
class CanvasView : public QGraphicsObject {
    Q_OBJECT

public:
    struct Creating {
        AnnotationPtr annotation;
    };
    struct Moving {
        Point origin1;
        Point origin2;
        Point start;
    };
    struct Resizing {
        int handle;
        Rect startRect;
        double startFont;
    };
    // Dragging out a crop box from `start`, with the select tool on no annotation.
    struct Cropping {
        Point start;
    };
    using DragMode = std::variant<std::monostate, Creating, Moving, Resizing, Cropping>;

    // A scale below 1 counts as 1.
    CanvasView(QImage image, double scale, QGraphicsItem* parent = nullptr);
    ~CanvasView() override;

    const QImage& baseImage() const { return base; }
    double contentScale() const { return scale; }

    // Drawing order: later entries lie on top. Owners may append to it directly, without an undo step.
    AnnotationList annotations;

    const AnnotationPtr& selected() const { return selection; }
    void select(const AnnotationPtr& annotation);

    ToolKind tool() const { return currentTool; }
    void setTool(ToolKind tool);

    // Each style assignment restyles the selection (one undo step) when there is one.
    Color strokeColor() const { return style.color; }
    void setStrokeColor(Color color);
    double lineWidth() const { return style.lineWidth; }
    void setLineWidth(double width);
    double fontSize() const { return style.fontSize; }
    void setFontSize(double size);
    void applyStyleToSelection();

    void pushUndo();
    void undo();
    void redo();
    const UndoHistory<CanvasStep>& history() const { return undoHistory; }

    void deleteSelection();
    void clearAll();

    // The crop box being dragged out or waiting for Return, in canvas space.
    const std::optional<Rect>& cropBox() const { return crop; }
    // Cuts the picture down to the crop box's whole pixels and moves the annotations with it, as one
    // undo step; false (and nothing changes) without a crop box.
    bool cropToBox();
    void cancelCrop();

    // The magnification of the view showing the canvas (at least 0.05), or 1 when none shows it.
    double magnification() const;
    // The first handle of `annotation` within 8 screen points of `point` on both axes.
    std::optional<int> handleIndex(Point point, const Annotation& annotation) const;
    // Where a dragged point goes with Shift held: a line snaps to 45° steps, a box to a square.
    static Point constrained(Point from, Point to, Annotation::Kind kind);

    void mouseDown(const CanvasPointerEvent& event);
    void mouseDragged(const CanvasPointerEvent& event);
    void mouseUp(const CanvasPointerEvent& event);
    // False when the key is not the canvas's and should go on to the window.
    bool keyDown(CanvasKey key, bool shift);
    const DragMode& dragMode() const { return drag; }

    // In-place text editing of a text annotation.
    void beginTextEditing(const AnnotationPtr& annotation, bool isNew);
    void layoutText();
    // Ends an open edit; false when none was open.
    bool commitTextEditing();
    AnnotationTextItem* textView() const { return textItem; }
    const AnnotationPtr& editingAnnotation() const { return edited; }

    QRectF boundingRect() const override;
    void paint(QPainter* painter, const QStyleOptionGraphicsItem* option, QWidget* widget) override;
    // The image with every annotation burnt in, at full pixel size; none when no bitmap could be made.
    std::optional<QImage> renderedImage();

signals:
    void canvasSelectionDidChange();
    void canvasDidChange();

protected:
    void mousePressEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseDoubleClickEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseMoveEvent(QGraphicsSceneMouseEvent* event) override;
    void mouseReleaseEvent(QGraphicsSceneMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    struct Style {
        Color color;
        double lineWidth;
        double fontSize;
    };

    CanvasStep currentStep() const;
    void restore(const CanvasStep& step);
    // A new picture of another size: the view, the screen cache and the patches follow.
    void replaceImage(QImage image);
    void nudgeSelection(Point step);
    void selectAt(Point point);
    void startCreating(Point point, Annotation::Kind kind);
    void startText(Point point);
    void startStepNumber(Point point);
    // Step numbers keep their middle and take the disc size of their font size.
    void fitStepNumber(Annotation& annotation) const;
    void resizeSelection(const Resizing& resizing, Point point, bool shift);
    void fitTextHeight(Annotation& annotation) const;
    void textDidChange();
    void cancelTextEditing();
    // Only those that may paint inside `visible`; all of them when it is empty.
    void drawAnnotations(QPainter& painter, AnnotationList::const_iterator first, AnnotationList::const_iterator last,
                         const QRectF& visible) const;
    void drawSelectionChrome(QPainter& painter, const Annotation& annotation) const;
    void drawEditingOutline(QPainter& painter, const Annotation& annotation) const;
    void drawCropBox(QPainter& painter, const Rect& box) const;

    QImage base;
    CanvasScreenCache screenCache;  // the same pixels and the annotations, as the screen last showed them
    double scale;
    AnnotationPtr selection;
    ToolKind currentTool = ToolKind::rectangle;
    Style style;
    DragMode drag;
    RedactionPatches redactions;
    UndoHistory<CanvasStep> undoHistory;
    std::optional<Rect> crop;
    AnnotationTextItem* textItem = nullptr;
    AnnotationPtr edited;
    bool editingIsNew = false;
};

}  // namespace quorvel
