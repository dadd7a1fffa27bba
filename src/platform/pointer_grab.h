#pragma once

#include <QWindow>

namespace quorvel {

// Gives `window` the pointer, as QWindow::setMouseGrabEnabled(true) does, and tells whether the server
// really did: false while another client holds the pointer or the window is not viewable yet.
bool grabPointer(QWindow& window);

}  // namespace quorvel
