#include "editor/annotation_drawing.h"
#include "editor/annotation_text_item.h"
#include "editor/canvas_view.h"

#include <QGraphicsScene>
#include <QTextCursor>
#include <QTextDocument>

namespace quorvel {

void CanvasView::beginTextEditing(const AnnotationPtr& annotation, bool isNew) {
    commitTextEditing();
    edited = annotation;
    editingIsNew = isNew;
    textItem = new AnnotationTextItem(*annotation, scale, this);
    connect(textItem->document(), &QTextDocument::contentsChanged, this, &CanvasView::textDidChange);
    connect(textItem, &AnnotationTextItem::cancelled, this, &CanvasView::cancelTextEditing);
    layoutText();
    textItem->setFocus();
    QTextCursor cursor = textItem->textCursor();
    cursor.movePosition(QTextCursor::End);
    textItem->setTextCursor(cursor);
    update();
}

void CanvasView::layoutText() {
    if (textItem == nullptr || !edited) {
        return;
    }
    const Rect r = edited->normalizedRect();
    const double width = std::max(40.0, r.width);
    const double height = std::max(fittingHeight(*edited, scale), edited->fontSize * scale * 1.4);
    textItem->setPos(r.minX(), r.minY());
    textItem->setTextWidth(width);
    edited->p1 = {r.minX(), r.minY()};
    edited->p2 = {r.minX() + width, r.minY() + height};
}

void CanvasView::textDidChange() {
    if (textItem == nullptr || !edited) {
        return;
    }
    edited->text = textItem->toPlainText().toStdString();
    layoutText();
    update();
}

void CanvasView::cancelTextEditing() {
    // Escape keeps what was typed: it ends the edit and gives the keys back to the canvas.
    commitTextEditing();
    setFocus();
}

bool CanvasView::commitTextEditing() {
    if (textItem == nullptr || !edited) {
        return false;
    }
    const AnnotationPtr a = edited;
    a->text = textItem->toPlainText().toStdString();
    // The item may be the one whose key press ended the edit, so it is only taken out of the scene now.
    textItem->disconnect(this);
    textItem->document()->disconnect(this);
    textItem->clearFocus();
    textItem->setParentItem(nullptr);
    if (textItem->scene() != nullptr) {
        textItem->scene()->removeItem(textItem);
    }
    textItem->deleteLater();
    textItem = nullptr;
    edited.reset();

    if (!QString::fromStdString(a->text).trimmed().isEmpty()) {
        fitTextHeight(*a);
    } else {
        // A blank text disappears; a new one takes its creation's undo step with it.
        std::erase(annotations, a);
        if (editingIsNew) {
            undoHistory.withdrawNewest();
        }
        if (selection == a) {
            selection.reset();
        }
    }
    emit canvasDidChange();
    editingIsNew = false;
    update();
    return true;
}

}  // namespace quorvel
