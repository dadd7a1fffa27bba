#pragma once

#include <QImage>

#include <functional>
#include <vector>

class QMenu;
class QScreen;

namespace quorvel {

// What a display shows, laid under a menu where the compositor draws nothing of the desktop beneath a
// full-screen window (sway).
struct MenuBackdrop {
    QScreen* screen = nullptr;
    QImage picture;
};

// Opens `menu` where the pointer is and returns at once. Wayland tells a program where the pointer is
// only over a window of its own, and makes a menu without a parent window an ordinary window: there a
// full-screen window over each display, clear or showing the backdrop `backdrops` gives for it, finds the
// pointer and carries the menu, and goes when the menu closes. `backdrops` is asked only then.
void openMenuAtPointer(QMenu& menu, const std::function<std::vector<MenuBackdrop>()>& backdrops = {});

}  // namespace quorvel
