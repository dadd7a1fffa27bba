#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace quorvel::testing_support {

// A menu text as shown: the mnemonic marker dropped, a doubled "&&" shown as one "&".
inline QString shownText(const QString& text) {
    QString shown;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

// The menu of `window`'s menu bar with this title (as shown), or null.
inline QMenu* menuTitled(QMainWindow& window, const QString& title) {
    for (QAction* top : window.menuBar()->actions()) {
        if (top->menu() != nullptr && shownText(top->menu()->title()) == title) {
            return top->menu();
        }
    }
    return nullptr;
}

// The item of `menu` with this title (as shown), or null.
inline QAction* menuItem(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (shownText(action->text()) == title) {
            return action;
        }
    }
    return nullptr;
}

// The titles of `window`'s menus, as shown.
inline QStringList menuTitles(QMainWindow& window) {
    QStringList titles;
    for (QAction* top : window.menuBar()->actions()) {
        titles << shownText(top->text());
    }
    return titles;
}

// The items of `menu` as shown, "-" for a separator.
inline QStringList itemTitles(QMenu* menu) {
    QStringList titles;
    for (QAction* action : menu->actions()) {
        titles << (action->isSeparator() ? QStringLiteral("-") : shownText(action->text()));
    }
    return titles;
}

// Whether the item is enabled while its menu is open.
inline bool enabledWhileOpen(QMenu* menu, const QString& title) {
    emit menu->aboutToShow();
    const bool enabled = menuItem(menu, title)->isEnabled();
    emit menu->aboutToHide();
    return enabled;
}

}  // namespace quorvel::testing_support
