/*
 * Walks Qt's top-level widgets and keeps the visible plain windows and dialogs, in the order Qt
 * lists them.
 */
#include "ui/application_windows.h"

#include <QApplication>
#include <QWidget>

namespace quorvel {

std::vector<QWidget*> visibleApplicationWindows() {
    std::vector<QWidget*> windows;
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        // The tray icon's widget is recognised only by this object name.
        if (widget->objectName() == QLatin1String("QSystemTrayIconSys")) {
            continue;
        }
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
            windows.push_back(widget);
        }
    }
    return windows;
}

}  // namespace quorvel
