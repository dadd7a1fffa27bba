#include "platform/x11/x11_window_frames.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_logging.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <optional>
#include <ranges>
#include <span>
#include <string_view>
#include <cstdlib>

namespace quorvel {
namespace {

// A window may go away while it is asked about: its error is dropped here rather than left for the
// toolkit's event queue, which would report it.
template <typename Reply, typename Cookie>
XcbReply<Reply> quietReply(Reply* (*receive)(xcb_connection_t*, Cookie, xcb_generic_error_t**),
                           xcb_connection_t* connection, Cookie cookie) {
    xcb_generic_error_t* error = nullptr;
    XcbReply<Reply> reply = xcbReply(receive(connection, cookie, &error));
    std::free(error);
    return reply;
}

// No question is sent for a property whose name the server does not know (no window can have it).
std::optional<xcb_get_property_cookie_t> askProperty(xcb_connection_t* connection, xcb_window_t window,
                                                     xcb_atom_t property, xcb_atom_t type) {
    if (property == XCB_NONE) {
        return std::nullopt;
    }
    return xcb_get_property(connection, 0, window, property, type, 0, 4096);
}

// The 32-bit values of a property asked for; empty when the window has none.
std::vector<uint32_t> cardinals(xcb_connection_t* connection, std::optional<xcb_get_property_cookie_t> cookie) {
    if (!cookie) {
        return {};
    }
    const auto reply = quietReply(xcb_get_property_reply, connection, *cookie);
    if (reply == nullptr || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

struct Atoms {
    explicit Atoms(xcb_connection_t* connection) {
        constexpr std::array<std::string_view, 7> names{
            "_NET_CLIENT_LIST_STACKING", "_NET_FRAME_EXTENTS",          "_NET_WM_STATE", "_NET_WM_STATE_HIDDEN",
            "_NET_WM_WINDOW_TYPE",       "_NET_WM_WINDOW_TYPE_DESKTOP", "_NET_WM_PID"};
        std::array<xcb_intern_atom_cookie_t, names.size()> cookies{};
        for (std::size_t i = 0; i < names.size(); ++i) {
            cookies[i] = xcb_intern_atom(connection, 1, static_cast<uint16_t>(names[i].size()), names[i].data());
        }
        const auto atom = [&](std::size_t i) {
            const auto reply = quietReply(xcb_intern_atom_reply, connection, cookies[i]);
            return reply != nullptr ? reply->atom : XCB_NONE;
        };
        clientListStacking = atom(0);
        frameExtents = atom(1);
        windowState = atom(2);
        hidden = atom(3);
        windowType = atom(4);
        desktopType = atom(5);
        processID = atom(6);
    }

    xcb_atom_t clientListStacking = XCB_NONE;
    xcb_atom_t frameExtents = XCB_NONE;
    xcb_atom_t windowState = XCB_NONE;
    xcb_atom_t hidden = XCB_NONE;
    xcb_atom_t windowType = XCB_NONE;
    xcb_atom_t desktopType = XCB_NONE;
    xcb_atom_t processID = XCB_NONE;
};

bool holds(const std::vector<uint32_t>& values, xcb_atom_t wanted) {
    return wanted != XCB_NONE && std::ranges::find(values, wanted) != values.end();
}

// Everything asked about one window, sent together so that all windows cost one round trip.
struct WindowQuestions {
    WindowQuestions(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window, const Atoms& atoms)
        : attributes(xcb_get_window_attributes(connection, window)),
          geometry(xcb_get_geometry(connection, window)),
          origin(xcb_translate_coordinates(connection, window, root, 0, 0)),
          extents(askProperty(connection, window, atoms.frameExtents, XCB_ATOM_CARDINAL)),
          process(askProperty(connection, window, atoms.processID, XCB_ATOM_CARDINAL)),
          state(askProperty(connection, window, atoms.windowState, XCB_ATOM_ATOM)),
          type(askProperty(connection, window, atoms.windowType, XCB_ATOM_ATOM)) {}

    // Where the window lies on the root window with the frame around it; none when it is not shown, is
    // the desktop's background, or belongs to `excludedProcess`. Every reply is collected either way.
    std::optional<QRect> frame(xcb_connection_t* connection, const Atoms& atoms, std::int64_t excludedProcess) const {
        const auto attributesReply = quietReply(xcb_get_window_attributes_reply, connection, attributes);
        const auto geometryReply = quietReply(xcb_get_geometry_reply, connection, geometry);
        const auto originReply = quietReply(xcb_translate_coordinates_reply, connection, origin);
        const std::vector<uint32_t> frameExtents = cardinals(connection, extents);
        const std::vector<uint32_t> owner = cardinals(connection, process);
        const bool hidden = holds(cardinals(connection, state), atoms.hidden);
        const bool desktop = holds(cardinals(connection, type), atoms.desktopType);
        if (attributesReply == nullptr || geometryReply == nullptr || originReply == nullptr ||
            attributesReply->map_state != XCB_MAP_STATE_VIEWABLE || hidden || desktop ||
            (owner.size() == 1 && owner.front() == excludedProcess)) {
            return std::nullopt;
        }
        QRect frame(originReply->dst_x, originReply->dst_y, geometryReply->width, geometryReply->height);
        // Left, right, top, bottom: what the window manager draws around the window.
        if (frameExtents.size() == 4) {
            frame.adjust(-static_cast<int>(frameExtents[0]), -static_cast<int>(frameExtents[2]),
                         static_cast<int>(frameExtents[1]), static_cast<int>(frameExtents[3]));
        }
        return frame;
    }

    xcb_get_window_attributes_cookie_t attributes;
    xcb_get_geometry_cookie_t geometry;
    xcb_translate_coordinates_cookie_t origin;
    std::optional<xcb_get_property_cookie_t> extents;
    std::optional<xcb_get_property_cookie_t> process;
    std::optional<xcb_get_property_cookie_t> state;
    std::optional<xcb_get_property_cookie_t> type;
};

// Bottom to top: the window manager's stacking list, or without one the root's children that place
// themselves through a window manager (menus and tooltips do not), which are then the windows.
std::vector<xcb_window_t> stackingOrder(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms) {
    if (std::vector<uint32_t> clients =
            cardinals(connection, askProperty(connection, root, atoms.clientListStacking, XCB_ATOM_WINDOW));
        !clients.empty()) {
        return clients;
    }
    const auto tree = quietReply(xcb_query_tree_reply, connection, xcb_query_tree(connection, root));
    if (tree == nullptr) {
        return {};
    }
    const std::span children(xcb_query_tree_children(tree.get()),
                             static_cast<size_t>(xcb_query_tree_children_length(tree.get())));
    std::vector<xcb_get_window_attributes_cookie_t> cookies;
    for (const xcb_window_t child : children) {
        cookies.push_back(xcb_get_window_attributes(connection, child));
    }
    std::vector<xcb_window_t> placed;
    for (std::size_t i = 0; i < children.size(); ++i) {
        const auto attributes = quietReply(xcb_get_window_attributes_reply, connection, cookies[i]);
        if (attributes != nullptr && attributes->override_redirect == 0) {
            placed.push_back(children[i]);
        }
    }
    return placed;
}

}  // namespace

std::vector<QRect> x11WindowFrames(xcb_connection_t* connection, std::int64_t excludedProcess) {
    if (connection == nullptr) {
        qCDebug(lcX11, "no X11 connection to list windows on");
        return {};
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const Atoms atoms(connection);
    std::vector<WindowQuestions> questions;
    for (const xcb_window_t window : std::views::reverse(stackingOrder(connection, root, atoms))) {
        questions.emplace_back(connection, root, window, atoms);
    }
    std::vector<QRect> frames;
    for (const WindowQuestions& question : questions) {
        if (const std::optional<QRect> frame = question.frame(connection, atoms, excludedProcess)) {
            frames.push_back(*frame);
        }
    }
    return frames;
}

}  // namespace quorvel
