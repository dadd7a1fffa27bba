#include "capture/controller/destination_menu.h"

#include <QApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QStyle>

#include <array>

namespace quorvel {
namespace {

struct Entry {
    DestinationMenu::Item item;
    const char* title;
    Qt::Key key;
    const char* themeIcon;
    QStyle::StandardPixmap fallbackIcon;
};

// In the order shown; a separator comes before Cancel.
const std::array<Entry, 5> entries{{
    {DestinationMenu::Item::copy, "Copy to Clipboard", Qt::Key_C, "edit-copy", QStyle::SP_FileDialogContentsView},
    {DestinationMenu::Item::desktop, "Save to Desktop", Qt::Key_D, "user-desktop", QStyle::SP_DesktopIcon},
    {DestinationMenu::Item::saveAs, "Save As\u2026", Qt::Key_S, "document-save-as", QStyle::SP_DialogSaveButton},
    {DestinationMenu::Item::editor, "Open in Editor", Qt::Key_E, "document-edit", QStyle::SP_FileDialogDetailedView},
    {DestinationMenu::Item::cancel, "Cancel", Qt::Key_unknown, "window-close", QStyle::SP_DialogCancelButton},
}};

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
                                                     QApplication::style()->standardIcon(entry.fallbackIcon)),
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
