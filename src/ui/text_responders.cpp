/*
 * Picks, for the focused widget, a menu responder that works on whatever actually holds the text:
 * the widget itself, the line edit inside a combo or spin box, or the editable item focused in a
 * graphics view's scene. Every responder answers the same command set, narrowed by read-only
 * state, and enables Undo and Redo from the undo stack of its line edit or document. The
 * graphics-item responder works through a copy of the item's cursor and writes it back after each
 * command.
 */
#include "ui/text_responders.h"

#include <QAbstractSpinBox>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QGraphicsScene>
#include <QGraphicsTextItem>
#include <QGraphicsView>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextEdit>

namespace quorvel {
namespace {

// Copy and Select All need no editing, so read-only text still answers them; any other action is
// left to a later link.
bool answersTextAction(MenuAction action, bool editable) {
    switch (action) {
    case MenuAction::copy:
    case MenuAction::selectAll:
        return true;
    case MenuAction::cut:
    case MenuAction::paste:
    case MenuAction::undo:
    case MenuAction::redo:
        return editable;
    default:
        return false;
    }
}

struct UndoState {
    bool undo;
    bool redo;
};

UndoState undoState(const QLineEdit* line) { return {line->isUndoAvailable(), line->isRedoAvailable()}; }
UndoState undoState(const QTextDocument* document) { return {document->isUndoAvailable(), document->isRedoAvailable()}; }
// Text and plain-text edits keep their undo history in their document, so they defer to the
// document overload.
template <class TextEdit>
UndoState undoState(const TextEdit* text) {
    return undoState(text->document());
}

// Undo and Redo are disabled while there is nothing to take back or to do again.
bool canPerformTextAction(MenuAction action, UndoState state) {
    if (action == MenuAction::undo) {
        return state.undo;
    }
    if (action == MenuAction::redo) {
        return state.redo;
    }
    return true;
}

// Line edits, text edits and plain-text edits share the names of these operations.
template <class Widget>
class TextWidgetResponder : public MenuResponder {
public:
    explicit TextWidgetResponder(Widget* widget) : widget(widget) {}

    // Read-only state is asked on every call, so a widget that changes it is answered correctly by
    // the same responder.
    bool respondsTo(MenuAction action) const override { return answersTextAction(action, !widget->isReadOnly()); }
    bool canPerform(MenuAction action) const override { return canPerformTextAction(action, undoState(widget)); }

    void perform(MenuAction action, int) override {
        switch (action) {
        case MenuAction::cut:
            widget->cut();
            break;
        case MenuAction::copy:
            widget->copy();
            break;
        case MenuAction::paste:
            widget->paste();
            break;
        case MenuAction::selectAll:
            widget->selectAll();
            break;
        case MenuAction::undo:
            widget->undo();
            break;
        case MenuAction::redo:
            widget->redo();
            break;
        default:
            break;
        }
    }

private:
    Widget* widget;
};

// A text item being edited inside a graphics view; it has no editing slots, so its cursor does the work.
class GraphicsTextResponder : public MenuResponder {
public:
    explicit GraphicsTextResponder(QGraphicsTextItem* item) : item(item) {}

    bool respondsTo(MenuAction action) const override { return answersTextAction(action, true); }
    bool canPerform(MenuAction action) const override { return canPerformTextAction(action, undoState(item->document())); }

    void perform(MenuAction action, int) override {
        // Insertions and removals reach the document through this copy, but a new selection or
        // position reaches the item only when the cursor is set back below.
        QTextCursor cursor = item->textCursor();
        switch (action) {
        case MenuAction::cut:
            copySelection(cursor);
            cursor.removeSelectedText();
            break;
        case MenuAction::copy:
            copySelection(cursor);
            break;
        case MenuAction::paste:
            cursor.insertText(QApplication::clipboard()->text());
            break;
        case MenuAction::selectAll:
            cursor.select(QTextCursor::Document);
            break;
        case MenuAction::undo:
            // Undo with a cursor also moves that cursor to the undone change, which is then
            // written back to the item.
            item->document()->undo(&cursor);
            break;
        case MenuAction::redo:
            item->document()->redo(&cursor);
            break;
        default:
            break;
        }
        item->setTextCursor(cursor);
    }

private:
    // Cut and Copy with nothing selected leave the clipboard as it was; the plain text drops the
    // fragment's formatting.
    static void copySelection(const QTextCursor& cursor) {
        if (cursor.hasSelection()) {
            QApplication::clipboard()->setText(QTextDocumentFragment(cursor).toPlainText());
        }
    }

    QGraphicsTextItem* item;
};

QGraphicsTextItem* editedTextItem(const QGraphicsView* view) {
    QGraphicsItem* focus = view->scene() != nullptr ? view->scene()->focusItem() : nullptr;
    auto* text = dynamic_cast<QGraphicsTextItem*>(focus);
    // Only a focused text item that accepts typing counts; a read-only or merely selectable one
    // gives null.
    return text != nullptr && text->textInteractionFlags().testFlag(Qt::TextEditable) ? text : nullptr;
}

// A combo box that is not editable has no line edit and returns null here, so it gets no text
// responder.
QLineEdit* innerLineEdit(QWidget* focus) {
    if (auto* combo = qobject_cast<QComboBox*>(focus)) {
        return combo->lineEdit();
    }
    if (qobject_cast<QAbstractSpinBox*>(focus) != nullptr) {
        return focus->findChild<QLineEdit*>();
    }
    return nullptr;
}

}  // namespace

// A null focus, or a widget that none of the checks below match, gives no text link.
std::unique_ptr<MenuResponder> textResponderFor(QWidget* focus) {
    if (focus == nullptr) {
        return nullptr;
    }
    if (auto* line = qobject_cast<QLineEdit*>(focus)) {
        return std::make_unique<TextWidgetResponder<QLineEdit>>(line);
    }
    if (auto* line = innerLineEdit(focus)) {
        return std::make_unique<TextWidgetResponder<QLineEdit>>(line);
    }
    if (auto* text = qobject_cast<QTextEdit*>(focus)) {
        return std::make_unique<TextWidgetResponder<QTextEdit>>(text);
    }
    if (auto* text = qobject_cast<QPlainTextEdit*>(focus)) {
        return std::make_unique<TextWidgetResponder<QPlainTextEdit>>(text);
    }
    if (auto* view = qobject_cast<QGraphicsView*>(focus)) {
        if (QGraphicsTextItem* item = editedTextItem(view)) {
            return std::make_unique<GraphicsTextResponder>(item);
        }
    }
    return nullptr;
}

}  // namespace quorvel
