#pragma once

#include <xcb/xcb.h>

#include <cstdint>
#include <cstdlib>

namespace quorvel {

// A second X client, as another application on the same desktop would be: it changes the keymap and
// holds keys.
class X11OtherClient {
public:
    static constexpr xcb_keysym_t f13 = 0xffca;
    static constexpr xcb_keysym_t print = 0xff61;
    // F13 and F14 on evdev keyboards.
    static constexpr xcb_keycode_t spareKeycodes[] = {191, 192};
    // Print on evdev keyboards. The window manager of the test session holds Alt+Print, so a
    // screenshot tool's hold of the plain key is taken without modifiers.
    static constexpr xcb_keycode_t printKeycode = 107;

    X11OtherClient() : connection(xcb_connect(nullptr, nullptr)) {
        root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    }
    X11OtherClient(const X11OtherClient&) = delete;
    X11OtherClient& operator=(const X11OtherClient&) = delete;
    ~X11OtherClient() { xcb_disconnect(connection); }

    // Puts F13 on exactly one of the spare keycodes.
    void putF13On(xcb_keycode_t keycode) {
        for (const xcb_keycode_t k : spareKeycodes) {
            const xcb_keysym_t keysym = k == keycode ? f13 : 0;
            xcb_change_keyboard_mapping(connection, 1, k, 1, &keysym);
        }
        xcb_flush(connection);
    }

    // Takes the key with the modifiers given, by default any; false when some client holds it already.
    bool grab(xcb_keycode_t keycode, std::uint16_t modifiers = XCB_MOD_MASK_ANY) {
        const xcb_void_cookie_t cookie = xcb_grab_key_checked(connection, 0, root, modifiers, keycode,
                                                              XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC);
        xcb_generic_error_t* error = xcb_request_check(connection, cookie);
        const bool granted = error == nullptr;
        std::free(error);
        return granted;
    }

private:
    xcb_connection_t* connection;
    xcb_window_t root;
};

}  // namespace quorvel
