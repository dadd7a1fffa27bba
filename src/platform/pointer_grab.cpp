#include "platform/pointer_grab.h"

#include "platform/platform_logging.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_logging.h"

#include <xcb/xinput.h>

#include <optional>

namespace quorvel {
namespace {

// The client's pointer, taken for `window` with the server's answer read; nothing when refused.
std::optional<xcb_input_device_id_t> takeClientPointer(xcb_connection_t* connection, xcb_window_t window) {
    const auto client = xcbReply(xcb_input_xi_get_client_pointer_reply(
        connection, xcb_input_xi_get_client_pointer(connection, XCB_NONE), nullptr));
    if (client == nullptr) {
        qCWarning(lcX11, "XIGetClientPointer failed");
        return std::nullopt;
    }
    const uint32_t buttons = XCB_INPUT_XI_EVENT_MASK_BUTTON_PRESS | XCB_INPUT_XI_EVENT_MASK_BUTTON_RELEASE;
    const auto grab = xcbReply(xcb_input_xi_grab_device_reply(
        connection,
        xcb_input_xi_grab_device(connection, window, XCB_CURRENT_TIME, XCB_NONE, client->deviceid,
                                 XCB_INPUT_GRAB_MODE_22_ASYNC, XCB_INPUT_GRAB_MODE_22_ASYNC, 0, 1, &buttons),
        nullptr));
    if (grab == nullptr) {
        qCWarning(lcX11, "XIGrabDevice of pointer %u failed", client->deviceid);
        return std::nullopt;
    }
    // AlreadyGrabbed, say, while another client holds the pointer.
    if (grab->status != XCB_GRAB_STATUS_SUCCESS) {
        qCDebug(lcX11, "XIGrabDevice of pointer %u refused (status %u)", client->deviceid, grab->status);
        return std::nullopt;
    }
    return client->deviceid;
}

bool qtGrab(QWindow& window) {
    if (!window.setMouseGrabEnabled(true)) {
        qCDebug(lcPlatform, "Qt's pointer grab refused on %s", qUtf8Printable(QGuiApplication::platformName()));
        return false;
    }
    return true;
}

}  // namespace

bool grabPointer(QWindow& window) {
    xcb_connection_t* connection = x11Connection();
    const xcb_query_extension_reply_t* input =
        connection != nullptr ? xcb_get_extension_data(connection, &xcb_input_id) : nullptr;
    if (input == nullptr || input->present == 0) {
        // Through the core protocol, and off X11, the toolkit reads the answer itself.
        return qtGrab(window);
    }
    // Qt takes the pointer through XInput 2 and counts the request as a grab whatever the server
    // answered, so a pointer another client held at that moment would leave the window believing it has
    // it. Ours comes first with the answer read; Qt's then only replaces it with its own event mask.
    const std::optional<xcb_input_device_id_t> pointer = takeClientPointer(connection, window.winId());
    if (!pointer) {
        return false;
    }
    if (window.setMouseGrabEnabled(true)) {
        return true;
    }
    // A Qt kept off XInput 2 grabs through the core protocol, which the server refuses while our grab
    // of the other kind stands: ours makes way, and Qt reads the answer to its own.
    xcb_input_xi_ungrab_device(connection, XCB_CURRENT_TIME, *pointer);
    return qtGrab(window);
}

}  // namespace quorvel
