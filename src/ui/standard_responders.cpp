#include "ui/standard_responders.h"

#include "ui/application_windows.h"

#include <QApplication>
#include <QMessageBox>
#include <QPointer>
#include <QWidget>
#include <QWindow>

#include <utility>
#include <vector>

namespace quorvel {
namespace {

std::vector<QPointer<QWidget>>& hiddenWindows() {
    static std::vector<QPointer<QWidget>> windows;
    return windows;
}

// The application counts as activated again when one of its windows takes the focus. A pop-up menu
// taking it does not count: the tray menu, the way back, would close again as the windows came back.
void unhideWhenActivated() {
    static const QMetaObject::Connection connection =
        QObject::connect(qApp, &QGuiApplication::focusWindowChanged, [](QWindow* focus) {
            if (focus == nullptr || (focus->type() != Qt::Window && focus->type() != Qt::Dialog)) {
                return;
            }
            const std::vector<QPointer<QWidget>> hidden = std::exchange(hiddenWindows(), {});
            for (const QPointer<QWidget>& window : hidden) {
                if (window != nullptr) {
                    window->show();
                }
            }
            if (!hidden.empty()) {
                focus->raise();  // the window that brought the application back stays in front
                focus->requestActivate();
            }
        });
}

void hideAll() {
    unhideWhenActivated();
    for (QWidget* window : visibleApplicationWindows()) {
        window->hide();
        hiddenWindows().emplace_back(window);
    }
}

void showAboutBox() {
    QMessageBox::about(QApplication::activeWindow(), QStringLiteral("About Quorvel"),
                       QStringLiteral("<b>Quorvel</b><p>Version %1</p>").arg(QStringLiteral(QUORVEL_VERSION)));
}

}  // namespace

bool WindowResponder::respondsTo(MenuAction action) const { return action == MenuAction::performClose; }

void WindowResponder::perform(MenuAction action, int) {
    if (action == MenuAction::performClose) {
        window->close();
    }
}

bool ApplicationResponder::respondsTo(MenuAction action) const {
    return action == MenuAction::orderFrontStandardAboutPanel || action == MenuAction::hide;
}

void ApplicationResponder::perform(MenuAction action, int) {
    switch (action) {
    case MenuAction::orderFrontStandardAboutPanel:
        showAboutBox();
        break;
    case MenuAction::hide:
        hideAll();
        break;
    default:
        break;
    }
}

}  // namespace quorvel
