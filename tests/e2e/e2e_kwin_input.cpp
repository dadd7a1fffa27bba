// Input for KWin on a virtual output, which has no input devices: KWin's fake-input protocol, reading one
// command a line from standard input and answering "ok" once KWin has taken it. KWin offers the protocol
// only to programs whose desktop entry starts this executable and lists org_kde_kwin_fake_input under
// X-KDE-Wayland-Interfaces.
//
//   move X Y | press | release    logical layout coordinates; the left button
//   keys CODE…                    Linux key codes pressed in order, then released in the reverse order
#include "e2e_input_commands.h"

#include "fake-input-client-protocol.h"

#include <wayland-client.h>

#include <linux/input-event-codes.h>

#include <cstdio>
#include <cstring>
#include <iostream>
#include <sstream>
#include <string>
#include <vector>

namespace {

org_kde_kwin_fake_input* fakeInput = nullptr;

void global(void*, wl_registry* registry, uint32_t name, const char* interface, uint32_t version) {
    if (std::strcmp(interface, org_kde_kwin_fake_input_interface.name) == 0 && version >= 4) {
        fakeInput = static_cast<org_kde_kwin_fake_input*>(
            wl_registry_bind(registry, name, &org_kde_kwin_fake_input_interface, 4));
    }
}
void globalRemove(void*, wl_registry*, uint32_t) {}

}  // namespace

int main() {
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        std::fprintf(stderr, "e2e_kwin_input: no compositor\n");
        return 1;
    }
    wl_registry* registry = wl_display_get_registry(display);
    const wl_registry_listener listener{global, globalRemove};
    wl_registry_add_listener(registry, &listener, nullptr);
    wl_display_roundtrip(display);
    if (fakeInput == nullptr) {
        std::fprintf(stderr, "e2e_kwin_input: KWin offers this program no fake input (version 4)\n");
        return 1;
    }
    org_kde_kwin_fake_input_authenticate(fakeInput, "Quorvel's end-to-end tests", "to drive the program");
    const int status = answerInputCommands(display, [](const std::string& command, std::istringstream& words) {
        if (command == "move") {
            double x = 0;
            double y = 0;
            words >> x >> y;
            org_kde_kwin_fake_input_pointer_motion_absolute(fakeInput, wl_fixed_from_double(x), wl_fixed_from_double(y));
        } else if (command == "press" || command == "release") {
            org_kde_kwin_fake_input_button(fakeInput, BTN_LEFT,
                                           command == "press" ? WL_POINTER_BUTTON_STATE_PRESSED
                                                              : WL_POINTER_BUTTON_STATE_RELEASED);
        } else if (command == "keys") {
            std::vector<uint32_t> codes;
            uint32_t code = 0;
            while (words >> code) {
                codes.push_back(code);
            }
            for (const uint32_t pressed : codes) {
                org_kde_kwin_fake_input_keyboard_key(fakeInput, pressed, WL_KEYBOARD_KEY_STATE_PRESSED);
            }
            for (auto released = codes.rbegin(); released != codes.rend(); ++released) {
                org_kde_kwin_fake_input_keyboard_key(fakeInput, *released, WL_KEYBOARD_KEY_STATE_RELEASED);
            }
        } else {
            return false;
        }
        return true;
    });
    org_kde_kwin_fake_input_destroy(fakeInput);
    wl_display_roundtrip(display);
    wl_display_disconnect(display);
    return status;
}
