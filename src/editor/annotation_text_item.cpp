/*
 * Provides the editable overlay for a text annotation. The constructor lays the document out with
 * the annotation's scaled font and box width and places it at the box's top-left corner, and
 * applyStyle reapplies font and colour after a style change. Key handling turns Escape into the
 * cancelled signal and pastes only plain text.
 */
#include "editor/annotation_text_item.h"

#include "editor/qt_conversions.h"
#include "editor/text_layout.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QTextCursor>
#include <QTextDocument>

namespace quorvel {

AnnotationTextItem::AnnotationTextItem(const Annotation& annotation, double scale, QGraphicsItem* parent)
    : QGraphicsTextItem(parent) {
    const Rect box = annotation.normalizedRect();
    // The document is given the box width before the text is set.
    configureTextDocument(*document(), annotationFont(annotation.fontSize * scale), box.width);
    applyStyle(annotation, scale);
    setPlainText(QString::fromStdString(annotation.text));
    setPos(box.minX(), box.minY());
    setTextInteractionFlags(Qt::TextEditorInteraction);
    // Drops could bring rich text in; only typed and pasted plain text is wanted.
    setAcceptDrops(false);
}

void AnnotationTextItem::applyStyle(const Annotation& annotation, double scale) {
    document()->setDefaultFont(annotationFont(annotation.fontSize * scale));
    setDefaultTextColor(toQColor(annotation.color));
}

void AnnotationTextItem::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        event->accept();
        emit cancelled();
        return;
    }
    // Only the clipboard's plain text is inserted, replacing any selection, so pasted formatting
    // is dropped. The moved cursor is then written back to the item.
    if (event->matches(QKeySequence::Paste)) {
        event->accept();
        QTextCursor cursor = textCursor();
        cursor.insertText(QGuiApplication::clipboard()->text());
        setTextCursor(cursor);
        return;
    }
    // Every other key gets the default editing.
    QGraphicsTextItem::keyPressEvent(event);
}

}  // namespace quorvel
