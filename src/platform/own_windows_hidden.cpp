#include "platform/own_windows_hidden.h"

#include "platform/x11/x11_connection.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QVariant>

#include <chrono>
#include <cstdlib>
#include <thread>

namespace quorvel {
namespace {

// Other clients repaint what our windows uncovered only after they hear of it; there is no way to ask
// when they are done, so the grab waits a moment. Paid only when something was actually hidden.
constexpr const char* showWithoutActivating = "_q_showWithoutActivating";

constexpr auto repaintAllowance = std::chrono::milliseconds(60);

}  // namespace

OwnWindowsHidden::OwnWindowsHidden() {
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible() && window->isExposed()) {
            hidden.emplace_back(window);
        }
    }
    if (hidden.empty()) {
        return;
    }
    for (const QPointer<QWindow>& window : hidden) {
        window->hide();
    }
    letUncoveredAreasSettle();
}

void OwnWindowsHidden::letUncoveredAreasSettle() {
    if (xcb_connection_t* connection = x11Connection()) {
        // A round trip: the server has unmapped every window before the grab starts.
        std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
        std::this_thread::sleep_for(repaintAllowance);
    } else if (QGuiApplication::platformName() == QLatin1String("wayland")) {
        // Qt sends what it queued for the compositor when its event loop wakes; the compositor then
        // drops the windows before it renders the frame a screen copy waits for.
        QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
    }
}

OwnWindowsHidden::~OwnWindowsHidden() {
    for (const QPointer<QWindow>& window : hidden) {
        if (window == nullptr) {
            continue;
        }
        // Qt's X11 window maps a window carrying this property with a user time of 0, which tells the
        // window manager not to give it the focus.
        const QVariant before = window->property(showWithoutActivating);
        window->setProperty(showWithoutActivating, true);
        window->setVisible(true);
        window->setProperty(showWithoutActivating, before);
    }
}

}  // namespace quorvel
