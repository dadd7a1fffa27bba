#pragma once

namespace quorvel::TaskbarPresence {

// Keeps the application's top-level windows, those shown now and those shown later, off the taskbar
// and the pager, or puts them back. Acts on X11 desktops; elsewhere it does nothing.
void setSkipped(bool skipped);

}  // namespace quorvel::TaskbarPresence
