#pragma once

#include <QRect>

#include <xcb/xcb.h>

#include <cstdint>
#include <vector>

namespace quorvel {

// The desktop's top-level windows as they are on screen: each one's rectangle on the root window in
// device pixels, the frame the window manager draws around it included, topmost first. Left out are
// windows not shown (unmapped, minimised), the desktop's own background window, and windows of the
// process `excludedProcess`.
std::vector<QRect> x11WindowFrames(xcb_connection_t* connection, std::int64_t excludedProcess);

}  // namespace quorvel
