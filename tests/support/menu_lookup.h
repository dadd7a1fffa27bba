#pragma once

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>

namespace quorvel::testing_support {

// The menu of `window`'s menu bar with this title, or null.
inline QMenu* menuTitled(QMainWindow& window, const QString& title) {
    for (QAction* top : window.menuBar()->actions()) {
        if (top->menu() != nullptr && top->menu()->title() == title) {
            return top->menu();
        }
    }
    return nullptr;
}

// The item of `menu` with this title, or null.
inline QAction* menuItem(QMenu* menu, const QString& title) {
    for (QAction* action : menu->actions()) {
        if (action->text() == title) {
            return action;
        }
    }
    return nullptr;
}

// Whether the item is enabled while its menu is open.
inline bool enabledWhileOpen(QMenu* menu, const QString& title) {
    emit menu->aboutToShow();
    const bool enabled = menuItem(menu, title)->isEnabled();
    emit menu->aboutToHide();
    return enabled;
}

}  // namespace quorvel::testing_support
