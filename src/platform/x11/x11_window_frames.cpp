#include "platform/x11/x11_window_frames.h"

#include "platform/x11/x11_connection.h"

#include <xcb/xcb.h>

#include <algorithm>
#include <array>
#include <optional>
#include <ranges>
#include <string_view>

namespace quorvel {
namespace {

xcb_atom_t atom(xcb_connection_t* connection, std::string_view name) {
    const auto reply = xcbReply(xcb_intern_atom_reply(
        connection, xcb_intern_atom(connection, 1, static_cast<uint16_t>(name.size()), name.data()), nullptr));
    return reply != nullptr ? reply->atom : XCB_NONE;
}

// The 32-bit values of a window property; empty when the window has none.
std::vector<uint32_t> cardinals(xcb_connection_t* connection, xcb_window_t window, xcb_atom_t property,
                                xcb_atom_t type) {
    if (property == XCB_NONE) {
        return {};
    }
    const auto reply = xcbReply(xcb_get_property_reply(
        connection, xcb_get_property(connection, 0, window, property, type, 0, 4096), nullptr));
    if (reply == nullptr || reply->format != 32) {
        return {};
    }
    const auto* values = static_cast<const uint32_t*>(xcb_get_property_value(reply.get()));
    return {values, values + xcb_get_property_value_length(reply.get()) / 4};
}

struct Atoms {
    explicit Atoms(xcb_connection_t* connection)
        : clientListStacking(atom(connection, "_NET_CLIENT_LIST_STACKING")),
          frameExtents(atom(connection, "_NET_FRAME_EXTENTS")),
          windowState(atom(connection, "_NET_WM_STATE")),
          hidden(atom(connection, "_NET_WM_STATE_HIDDEN")),
          windowType(atom(connection, "_NET_WM_WINDOW_TYPE")),
          desktopType(atom(connection, "_NET_WM_WINDOW_TYPE_DESKTOP")),
          processID(atom(connection, "_NET_WM_PID")) {}

    xcb_atom_t clientListStacking;
    xcb_atom_t frameExtents;
    xcb_atom_t windowState;
    xcb_atom_t hidden;
    xcb_atom_t windowType;
    xcb_atom_t desktopType;
    xcb_atom_t processID;
};

bool holds(const std::vector<uint32_t>& values, xcb_atom_t wanted) {
    return wanted != XCB_NONE && std::ranges::find(values, wanted) != values.end();
}

// Where `window` lies on the root window with the frame around it, or none when it is not shown.
std::optional<QRect> frameOnRoot(xcb_connection_t* connection, xcb_window_t root, xcb_window_t window,
                                 const Atoms& atoms) {
    const auto attributes = xcbReply(
        xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
    const auto geometry = xcbReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, window), nullptr));
    const auto origin = xcbReply(xcb_translate_coordinates_reply(
        connection, xcb_translate_coordinates(connection, window, root, 0, 0), nullptr));
    if (attributes == nullptr || geometry == nullptr || origin == nullptr ||
        attributes->map_state != XCB_MAP_STATE_VIEWABLE) {
        return std::nullopt;
    }
    QRect frame(origin->dst_x, origin->dst_y, geometry->width, geometry->height);
    // Left, right, top, bottom: what the window manager draws around the window.
    const std::vector<uint32_t> extents = cardinals(connection, window, atoms.frameExtents, XCB_ATOM_CARDINAL);
    if (extents.size() == 4) {
        frame.adjust(-static_cast<int>(extents[0]), -static_cast<int>(extents[2]), static_cast<int>(extents[1]),
                     static_cast<int>(extents[3]));
    }
    return frame;
}

// Bottom to top: the window manager's stacking list, or without one the root's children, which are
// then the windows themselves.
std::vector<xcb_window_t> stackingOrder(xcb_connection_t* connection, xcb_window_t root, const Atoms& atoms) {
    if (std::vector<uint32_t> clients = cardinals(connection, root, atoms.clientListStacking, XCB_ATOM_WINDOW);
        !clients.empty()) {
        return clients;
    }
    const auto tree = xcbReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, root), nullptr));
    if (tree == nullptr) {
        return {};
    }
    std::vector<xcb_window_t> children;
    const xcb_window_t* first = xcb_query_tree_children(tree.get());
    for (const xcb_window_t child : std::span(first, static_cast<size_t>(xcb_query_tree_children_length(tree.get())))) {
        const auto attributes = xcbReply(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, child), nullptr));
        // Menus and tooltips place themselves above everything and are not windows a user picks.
        if (attributes != nullptr && attributes->override_redirect == 0) {
            children.push_back(child);
        }
    }
    return children;
}

}  // namespace

std::vector<QRect> x11WindowFrames(xcb_connection_t* connection, std::int64_t excludedProcess) {
    if (connection == nullptr) {
        return {};
    }
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const Atoms atoms(connection);
    std::vector<QRect> frames;
    for (const xcb_window_t window : std::views::reverse(stackingOrder(connection, root, atoms))) {
        const std::vector<uint32_t> process = cardinals(connection, window, atoms.processID, XCB_ATOM_CARDINAL);
        if ((process.size() == 1 && process.front() == excludedProcess) ||
            holds(cardinals(connection, window, atoms.windowState, XCB_ATOM_ATOM), atoms.hidden) ||
            holds(cardinals(connection, window, atoms.windowType, XCB_ATOM_ATOM), atoms.desktopType)) {
            continue;
        }
        if (const std::optional<QRect> frame = frameOnRoot(connection, root, window, atoms)) {
            frames.push_back(*frame);
        }
    }
    return frames;
}

}  // namespace quorvel
