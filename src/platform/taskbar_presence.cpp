/*
 * Keeps the application's top-level X11 windows off the taskbar and pager, or puts them back, by
 * editing the two skip atoms in each window's _NET_WM_STATE. setSkipped stores the wanted flag in
 * isSkipped, sends the window manager a change request for each visible top-level window, and
 * installs one application-wide event filter. That filter writes the same flag into the state
 * property of each top-level window whose show event arrives, before the window is mapped. Without
 * an X11 connection from Qt, setSkipped only stores the flag.
 */
#include "platform/taskbar_presence.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWindow>
#include <QtGui/qguiapplication_platform.h>

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace quorvel::TaskbarPresence {
namespace {

// Null when there is no application yet or Qt does not run on X11, and every caller then does
// nothing.
xcb_connection_t* x11Connection() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return x11 != nullptr ? x11->connection() : nullptr;
}

// One blocking round trip per call; only_if_exists is 0, so the server creates the atom if it
// lacks it, and a failed request yields XCB_ATOM_NONE.
xcb_atom_t atom(xcb_connection_t* connection, const char* name) {
    const xcb_intern_atom_cookie_t cookie = xcb_intern_atom(connection, 0, static_cast<uint16_t>(strlen(name)), name);
    const std::unique_ptr<xcb_intern_atom_reply_t, decltype(&std::free)> reply(
        xcb_intern_atom_reply(connection, cookie, nullptr), &std::free);
    return reply ? reply->atom : xcb_atom_t{XCB_ATOM_NONE};
}

// skips holds the taskbar atom first and the pager atom second, the order the client message
// carries them in.
struct Atoms {
    xcb_atom_t state;
    std::array<xcb_atom_t, 2> skips;
};

// Three round trips on every call; nothing is cached between calls.
Atoms atoms(xcb_connection_t* connection) {
    return {atom(connection, "_NET_WM_STATE"),
            {atom(connection, "_NET_WM_STATE_SKIP_TASKBAR"), atom(connection, "_NET_WM_STATE_SKIP_PAGER")}};
}

// A window not yet mapped carries its initial state as a property, which the window manager reads when
// the window appears (Qt merges its own states into it).
void setOnUnmapped(xcb_connection_t* connection, xcb_window_t window, bool skipped) {
    const Atoms a = atoms(connection);
    // Reads up to 1024 32-bit units, so states that Qt or others set earlier are kept.
    const xcb_get_property_cookie_t cookie = xcb_get_property(connection, 0, window, a.state, XCB_ATOM_ATOM, 0, 1024);
    const std::unique_ptr<xcb_get_property_reply_t, decltype(&std::free)> reply(
        xcb_get_property_reply(connection, cookie, nullptr), &std::free);
    std::vector<xcb_atom_t> states;
    // A missing property, or one of another type or format, counts as an empty list.
    if (reply && reply->format == 32 && reply->type == XCB_ATOM_ATOM) {
        const auto* values = static_cast<const xcb_atom_t*>(xcb_get_property_value(reply.get()));
        // The value length comes in bytes: 12 bytes of 4-byte atoms give 3 states.
        states.assign(values, values + xcb_get_property_value_length(reply.get()) / sizeof(xcb_atom_t));
    }
    // Both skip atoms are removed first, so setting the flag twice adds no duplicates and clearing
    // it leaves none.
    std::erase_if(states, [&](xcb_atom_t s) { return std::ranges::find(a.skips, s) != a.skips.end(); });
    if (skipped) {
        states.insert(states.end(), a.skips.begin(), a.skips.end());
    }
    // Replace mode writes back the whole edited list, with the other states in it.
    xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, a.state, XCB_ATOM_ATOM, 32,
                        static_cast<uint32_t>(states.size()), states.data());
    // Flushes at once, since nothing here waits for a reply that would send the request.
    xcb_flush(connection);
}

// A mapped window's state belongs to the window manager, which changes it on request.
void setOnMapped(xcb_connection_t* connection, xcb_window_t window, bool skipped) {
    const Atoms a = atoms(connection);
    // data32[0] is the action (1 adds, 0 removes), [1] and [2] are the two states to change, and
    // [3] names the kind of sender.
    xcb_client_message_event_t event{};
    event.response_type = XCB_CLIENT_MESSAGE;
    event.format = 32;
    event.window = window;
    event.type = a.state;
    event.data.data32[0] = skipped ? 1 : 0;  // add or remove
    event.data.data32[1] = a.skips[0];
    event.data.data32[2] = a.skips[1];
    event.data.data32[3] = 1;  // a normal application asks
    // Sent to the first screen's root window with the substructure masks, which is where the
    // window manager takes such requests.
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    xcb_send_event(connection, 0, root, XCB_EVENT_MASK_SUBSTRUCTURE_NOTIFY | XCB_EVENT_MASK_SUBSTRUCTURE_REDIRECT,
                   reinterpret_cast<const char*>(&event));
    xcb_flush(connection);
}

// The wanted state, which ShowWatcher applies to windows shown after setSkipped; it is stored even
// when no X11 connection exists.
bool isSkipped = false;

// Windows are about to be mapped when their show event arrives.
class ShowWatcher : public QObject {
public:
    bool eventFilter(QObject* object, QEvent* event) override {
        // The filter sees events for every object in the application, so it acts only on show
        // events of windows.
        if (event->type() == QEvent::Show && object->isWindowType()) {
            auto* window = static_cast<QWindow*>(object);
            xcb_connection_t* connection = x11Connection();
            // Only top-level windows get the state; winId() creates the native window if it has
            // none yet.
            if (connection != nullptr && window->isTopLevel()) {
                setOnUnmapped(connection, static_cast<xcb_window_t>(window->winId()), isSkipped);
            }
        }
        // Returns false so that the show event still reaches the window.
        return false;
    }
};

}  // namespace

void setSkipped(bool skipped) {
    isSkipped = skipped;
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        return;
    }
    // The QPointer turns null if the watcher is deleted, so a later call installs a new one; as a
    // child of qGuiApp, it is deleted along with the application.
    static QPointer<ShowWatcher> watcher;
    if (watcher == nullptr) {
        watcher = new ShowWatcher;
        watcher->setParent(qGuiApp);
        qGuiApp->installEventFilter(watcher);
    }
    // Visible windows are already mapped, so their state must go through the window manager;
    // hidden ones get it from the filter when they are next shown.
    for (QWindow* window : QGuiApplication::topLevelWindows()) {
        if (window->isVisible()) {
            setOnMapped(connection, static_cast<xcb_window_t>(window->winId()), skipped);
        }
    }
}

}  // namespace quorvel::TaskbarPresence
