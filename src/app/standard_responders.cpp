/*
 * Carries out the standard menu commands for one window and for the whole application.
 * WindowResponder closes or minimizes the window it was given. ApplicationResponder shows the
 * about box, quits, raises every ordinary window, or hides them all. Hiding keeps the hidden
 * windows in a shared list of guarded pointers and installs, on first use, a focus-change handler
 * that shows them again once a window of the application takes focus.
 */
#include "app/standard_responders.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace quorvel {
namespace {

// The application's visible ordinary windows and dialogs; menus, tool tips and toasts are not windows
// the user arranges.
std::vector<QWidget*> visibleWindows() {
    std::vector<QWidget*> windows;
    // windowType drops the other flags, so tool windows, pop-ups and tool tips fail the test even
    // when visible.
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        const Qt::WindowType type = widget->windowType();
        if (widget->isVisible() && (type == Qt::Window || type == Qt::Dialog)) {
            windows.push_back(widget);
        }
    }
    return windows;
}

std::vector<QPointer<QWidget>>& hiddenWindows() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// The application counts as activated again when one of its windows takes the focus.
void unhideWhenActivated() {
    // Being static, the connection is made on the first hide only, so later hides never add a
    // second handler.
    static const QMetaObject::Connection connection =
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [](QWindow* focus) {
            if (focus == nullptr) {
                return;
            }
            // The list is emptied before anything is shown, so a later focus change finds nothing
            // left to show. QPointer turns null for windows deleted while hidden, and those are
            // skipped.
            const std::vector<QPointer<QWidget>> hidden = std::exchange(hiddenWindows(), {});
            for (const QPointer<QWidget>& window : hidden) {
                if (window != nullptr) {
                    window->show();
                }
            }
            // Raising happens only after a real unhide; ordinary focus changes with nothing hidden
            // leave the stacking order alone.
            if (!hidden.empty()) {
                focus->raise();  // the window that brought the application back stays in front
                focus->requestActivate();
            }
        });
}

void hideAll() {
    unhideWhenActivated();
    for (QWidget* window : visibleWindows()) {
        window->hide();
        hiddenWindows().emplace_back(window);
    }
}

void bringAllToFront() {
    // The active window is raised last, after the loop, so it ends above all the windows raised
    // before it.
    QWidget* active = QApplication::activeWindow();
    for (QWidget* window : visibleWindows()) {
        window->raise();
    }
    if (active != nullptr) {
        active->raise();  // the key window stays in front of the others
    }
}

void showAboutBox() {
    // QStringLiteral pastes QUORVEL_VERSION, so that macro must expand to a string literal at
    // compile time.
    QMessageBox::about(QApplication::activeWindow(), QStringLiteral("About Quorvel"),
                       QStringLiteral("<b>Quorvel</b><p>Version %1</p>").arg(QStringLiteral(QUORVEL_VERSION)));
}

}  // namespace

bool WindowResponder::respondsTo(MenuAction action) const {
    return action == MenuAction::performClose || action == MenuAction::performMiniaturize;
}

// The tag is not used by either command.
void WindowResponder::perform(MenuAction action, int) {
    if (action == MenuAction::performClose) {
        window->close();
    } else if (action == MenuAction::performMiniaturize) {
        window->showMinimized();
    }
}

bool ApplicationResponder::respondsTo(MenuAction action) const {
    switch (action) {
    case MenuAction::orderFrontStandardAboutPanel:
    case MenuAction::hide:
    case MenuAction::terminate:
    case MenuAction::arrangeInFront:
        return true;
    default:
        return false;
    }
}

// Any action respondsTo rejects falls to default and does nothing.
void ApplicationResponder::perform(MenuAction action, int) {
    switch (action) {
    case MenuAction::orderFrontStandardAboutPanel:
        showAboutBox();
        break;
    case MenuAction::hide:
        hideAll();
        break;
    case MenuAction::terminate:
        QApplication::quit();
        break;
    case MenuAction::arrangeInFront:
        bringAllToFront();
        break;
    default:
        break;
    }
}

}  // namespace quorvel
