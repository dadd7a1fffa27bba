#include "capture/controller/destination_menu.h"

#include "ui/symbol_icon.h"

#include <QIcon>
#include <QKeyEvent>

#include <array>

namespace quorvel {
namespace {

struct Entry {
    DestinationMenu::Item item;
    const char* title;
    Qt::Key key;
    // The icon theme's standard icon, and our own symbol where the theme has none.
    const char* themeIcon;
    const char* symbol;
};

// In the order shown; a separator comes before Cancel.
const std::array<Entry, 6> entries{{
    {DestinationMenu::Item::copy, "Copy to Clipboard", Qt::Key_C, "edit-copy", "copy-image"},
    {DestinationMenu::Item::desktop, "Save to Desktop", Qt::Key_D, "user-desktop", "desktop"},
    {DestinationMenu::Item::saveAs, "Save As\u2026", Qt::Key_S, "document-save-as", "save"},
    {DestinationMenu::Item::editor, "Open in Editor", Qt::Key_E, "image-x-generic", "open-in-editor"},
    {DestinationMenu::Item::copyText, "Copy Text", Qt::Key_T, "edit-select-all", "tool-text"},
    {DestinationMenu::Item::cancel, "Cancel", Qt::Key_unknown, "window-close", "cancel"},
}};

// Menu icons are drawn at the small icon size; the symbols are vector drawings, sharp at any scale.
constexpr QSize symbolSize{16, 16};

}  // namespace

DestinationMenu::DestinationMenu() {
    for (const Entry& entry : entries) {
        if (entry.item == Item::cancel) {
            addSeparator();
        }
        // The shortcut is shown in the menu's shortcut column; keyPressEvent acts on it.
        QString text = QString::fromUtf8(entry.title);
        if (entry.key != Qt::Key_unknown) {
            text += QLatin1Char('\t') + QKeySequence(Qt::CTRL | entry.key).toString(QKeySequence::NativeText);
        }
        QAction* action = addAction(QIcon::fromTheme(QString::fromLatin1(entry.themeIcon),
                                                     symbolIcon(QString::fromLatin1(entry.symbol), symbolSize)),
                                    text);
        action->setData(static_cast<int>(entry.item));
    }
}

DestinationMenu::Item DestinationMenu::itemOf(const QAction* action) {
    return static_cast<Item>(action->data().toInt());
}

QString DestinationMenu::titleOf(const QAction* action) { return action->text().section(QLatin1Char('\t'), 0, 0); }

void DestinationMenu::keyPressEvent(QKeyEvent* event) {
    if (event->modifiers() == Qt::ControlModifier) {
        for (QAction* action : actions()) {
            if (action->isSeparator()) {
                continue;
            }
            const auto entry = entries[static_cast<std::size_t>(action->data().toInt())];
            if (entry.key == event->key()) {
                keyChoice = action;
                close();
                return;
            }
        }
    }
    QMenu::keyPressEvent(event);
}

}  // namespace quorvel
