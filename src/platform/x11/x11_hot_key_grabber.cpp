/*
 * Registers global hot keys as passive key grabs on the X root window, over Qt's xcb connection.
 * grab reads the keyboard mapping fresh from the server and has X11KeyMap turn the key and
 * modifiers into keycode/modifier pairs. It then grabs every pair all or nothing and records the
 * combination. The native event filter, installed in the constructor, matches root-window KeyPress
 * events against the recorded pairs and calls the press handler with the combination's identifier.
 * Core MappingNotify and XKB keyboard or map events make mappingChanged release and regrab every
 * combination under the new mapping.
 */
#include "platform/x11/x11_hot_key_grabber.h"

#include "platform/x11/x11_logging.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QtGui/qguiapplication_platform.h>

// xkb.h uses the C++ keyword explicit as a field name, so it is renamed only while that header is
// read.
#define explicit explicit_
#include <xcb/xkb.h>
#undef explicit

#include <algorithm>
#include <cstdlib>
#include <memory>
#include <optional>

namespace quorvel {
namespace {

// Holds an xcb reply or error, which xcb allocates with malloc, and frees it at scope exit.
template <typename T>
using Reply = std::unique_ptr<T, decltype(&std::free)>;

template <typename T>
Reply<T> owned(T* reply) {
    return Reply<T>(reply, &std::free);
}

}  // namespace

// Without Qt's X11 application the grabber gets a null connection and refuses every grab.
std::unique_ptr<HotKeyGrabber> makeX11HotKeyGrabber() {
    auto* x11 = qGuiApp != nullptr ? qGuiApp->nativeInterface<QNativeInterface::QX11Application>() : nullptr;
    return std::make_unique<X11HotKeyGrabber>(x11 != nullptr ? x11->connection() : nullptr);
}

X11HotKeyGrabber::X11HotKeyGrabber(xcb_connection_t* connection) : connection(connection) {
    if (connection == nullptr) {
        return;
    }
    // The first screen's root window. Grabs are made on it, and presses are matched against it.
    root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    // Toolkits that speak XKB hear of keymap changes through its events rather than MappingNotify.
    const xcb_query_extension_reply_t* xkb = xcb_get_extension_data(connection, &xcb_xkb_id);
    // xkbFirstEvent stays 0 without XKB, which nativeEventFilter reads as having no XKB events to
    // watch.
    if (xkb != nullptr && xkb->present != 0) {
        xkbFirstEvent = xkb->first_event;
    }
    // The filter is installed only if an application object exists; the destructor removes it
    // under the same test.
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->installNativeEventFilter(this);
    }
}

X11HotKeyGrabber::~X11HotKeyGrabber() {
    // A null connection installed no filter and made no grabs, so there is nothing to undo.
    if (connection == nullptr) {
        return;
    }
    if (QCoreApplication::instance() != nullptr) {
        QCoreApplication::instance()->removeNativeEventFilter(this);
    }
    for (const Combination& combination : combinations) {
        release(combination.grabs);
    }
    // Ungrab requests are unchecked and only buffered; the flush sends them before the object is
    // gone.
    xcb_flush(connection);
}

void X11HotKeyGrabber::setPressHandler(std::function<void(std::uint32_t)> handler) { onPress = std::move(handler); }

X11KeyMap::KeyboardMapping X11HotKeyGrabber::readMapping() const {
    X11KeyMap::KeyboardMapping mapping;
    const xcb_setup_t* setup = xcb_get_setup(connection);
    mapping.minKeycode = setup->min_keycode;
    // The request covers every keycode in the server's range. For example, min 8 and max 255 ask
    // for 248 keycodes.
    const auto count = static_cast<std::uint8_t>(setup->max_keycode - setup->min_keycode + 1);
    const auto keys = owned(xcb_get_keyboard_mapping_reply(
        connection, xcb_get_keyboard_mapping(connection, setup->min_keycode, count), nullptr));
    // On failure only a warning is logged; the keysym fields keep KeyboardMapping's defaults, and
    // the modifier half is still read.
    if (!keys) {
        qCWarning(lcX11, "GetKeyboardMapping failed");
    } else {
        mapping.keysymsPerKeycode = keys->keysyms_per_keycode;
        const xcb_keysym_t* keysyms = xcb_get_keyboard_mapping_keysyms(keys.get());
        // The keysyms come row by row, keysymsPerKeycode entries for each keycode starting at
        // minKeycode, which is the layout keycodesFor reads.
        mapping.keysyms.assign(keysyms, keysyms + xcb_get_keyboard_mapping_keysyms_length(keys.get()));
    }
    const auto modifiers =
        owned(xcb_get_modifier_mapping_reply(connection, xcb_get_modifier_mapping(connection), nullptr));
    if (!modifiers) {
        qCWarning(lcX11, "GetModifierMapping failed");
    } else {
        mapping.keycodesPerModifier = modifiers->keycodes_per_modifier;
        const xcb_keycode_t* keycodes = xcb_get_modifier_mapping_keycodes(modifiers.get());
        // These are eight modifier rows of keycodesPerModifier entries each, with zero marking an
        // unused slot.
        mapping.modifierKeycodes.assign(keycodes, keycodes + xcb_get_modifier_mapping_keycodes_length(modifiers.get()));
    }
    return mapping;
}

bool X11HotKeyGrabber::grabAll(const std::vector<X11KeyMap::Grab>& wanted) {
    std::vector<xcb_void_cookie_t> cookies;
    for (const X11KeyMap::Grab& g : wanted) {
        // Every request is sent before any is checked, so they travel together. Checked cookies
        // report errors to xcb_request_check instead of the event queue.
        cookies.push_back(xcb_grab_key_checked(connection, 0, root, g.modifiers, g.keycode, XCB_GRAB_MODE_ASYNC,
                                               XCB_GRAB_MODE_ASYNC));
    }
    std::vector<X11KeyMap::Grab> taken;
    bool refused = false;
    for (std::size_t i = 0; i < cookies.size(); ++i) {
        // BadAccess, another client holding the key, is the one error a grab of a valid keycode meets.
        if (owned(xcb_request_check(connection, cookies[i]))) {
            refused = true;
        } else {
            taken.push_back(wanted[i]);
        }
    }
    if (refused) {
        // Only the pairs this call actually took are released, so grabs another client holds are
        // left alone.
        release(taken);
        // The ungrabs are unchecked, so the flush sends them now rather than with some later
        // request.
        xcb_flush(connection);
    }
    return !refused;
}

void X11HotKeyGrabber::release(const std::vector<X11KeyMap::Grab>& grabs) {
    for (const X11KeyMap::Grab& g : grabs) {
        xcb_ungrab_key(connection, g.keycode, root, g.modifiers);
    }
}

bool X11HotKeyGrabber::grab(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t identifier) {
    if (connection == nullptr) {
        qCDebug(lcX11, "hot key %u not grabbed: no X11 connection", identifier);
        return false;
    }
    // A key today's keymap lacks is accepted with nothing grabbed; a later keymap change grabs it.
    std::optional<std::vector<X11KeyMap::Grab>> wanted = X11KeyMap::grabsFor(keyCode, modifiers, readMapping());
    // Codes and modifier flags that X11KeyMap cannot express end here, and nothing is recorded.
    if (!wanted) {
        qCDebug(lcX11, "hot key %u not grabbed: key 0x%x with modifiers 0x%x has no X11 form", identifier, keyCode,
                modifiers);
        return false;
    }
    if (!grabAll(*wanted)) {
        qCDebug(lcX11, "hot key %u not grabbed: another client holds it (BadAccess)", identifier);
        return false;
    }
    // The key code and modifiers are kept so mappingChanged can recompute the pairs under a new
    // keymap.
    combinations.push_back({keyCode, modifiers, identifier, std::move(*wanted)});
    return true;
}

void X11HotKeyGrabber::mappingChanged() {
    // The mapping is read once and shared by every combination.
    const X11KeyMap::KeyboardMapping mapping = readMapping();
    for (Combination& combination : combinations) {
        // A combination's old pairs are released before new ones are computed, because its
        // keycodes or modifier bits may have moved. A failed grabAll has already undone its own
        // partial grabs.
        release(combination.grabs);
        combination.grabs.clear();
        std::optional<std::vector<X11KeyMap::Grab>> wanted =
            X11KeyMap::grabsFor(combination.keyCode, combination.modifiers, mapping);
        // A combination another client took meanwhile stays without grabs until the next change.
        if (wanted && grabAll(*wanted)) {
            combination.grabs = std::move(*wanted);
        }
    }
    // Sends the unchecked ungrabs issued here along with the rest.
    xcb_flush(connection);
}

// This is the pairs of all combinations concatenated. A combination left without grabs contributes
// nothing.
std::vector<X11KeyMap::Grab> X11HotKeyGrabber::grabs() const {
    std::vector<X11KeyMap::Grab> all;
    for (const Combination& combination : combinations) {
        all.insert(all.end(), combination.grabs.begin(), combination.grabs.end());
    }
    return all;
}

bool X11HotKeyGrabber::nativeEventFilter(const QByteArray& eventType, void* message, qintptr*) {
    // Qt tags xcb events with this type name; anything else is passed on untouched.
    if (connection == nullptr || eventType != "xcb_generic_event_t") {
        return false;
    }
    const auto* event = static_cast<const xcb_generic_event_t*>(message);
    // Clearing the top bit makes events sent with SendEvent compare like ones the server
    // generated.
    const std::uint8_t type = event->response_type & 0x7f;
    if (type == XCB_MAPPING_NOTIFY) {
        // Pointer-button remappings leave keycodes alone, so they trigger no regrab.
        if (reinterpret_cast<const xcb_mapping_notify_event_t*>(event)->request != XCB_MAPPING_POINTER) {
            mappingChanged();
        }
        return false;  // the toolkit updates its own keymap too
    }
    if (xkbFirstEvent != 0 && type == xkbFirstEvent) {
        // All XKB events share one event code. Their subtype is in the second byte, which xcb's
        // generic event calls pad0.
        const std::uint8_t xkbType = event->pad0;
        if (xkbType == XCB_XKB_NEW_KEYBOARD_NOTIFY || xkbType == XCB_XKB_MAP_NOTIFY) {
            mappingChanged();
        }
        return false;
    }
    if (type != XCB_KEY_PRESS) {
        return false;
    }
    const auto* press = reinterpret_cast<const xcb_key_press_event_t*>(event);
    // Only presses reported for the root window, where the grabs live, are considered; presses for
    // other windows go on to Qt.
    if (press->event != root) {
        return false;
    }
    // The state is cut to X11KeyMap::allModifiers so it compares with the masks the grabs were
    // made with. With NumLock on, the state carries NumLock's bit and matches the variant grabsFor
    // added for it.
    const X11KeyMap::Grab pressed{press->detail, static_cast<std::uint16_t>(press->state & X11KeyMap::allModifiers)};
    for (const Combination& combination : combinations) {
        if (std::ranges::find(combination.grabs, pressed) != combination.grabs.end()) {
            if (onPress) {
                onPress(combination.identifier);
            }
            // The press is consumed even when no handler is set, so a grabbed combination never
            // reaches the toolkit as a key event.
            return true;
        }
    }
    return false;
}

}  // namespace quorvel
