#pragma once

#include "capture/screen_capturer.h"

namespace quorvel {

class OverlayWindow;

// Overlay windows kept hidden between captures. Showing one again reuses its native window and its
// backing store, whose allocation costs more than the paint on a large display.
namespace OverlayWindowPool {

// A window showing `shot`: a kept one that covers the same area, or a new one. Not shown yet.
OverlayWindow* take(DisplayShot shot);
// Hides `window` and keeps it for the next capture; its picture goes at once.
void giveBack(OverlayWindow* window);
// Deletes every kept window: after the screens changed, or when the program has been idle a while.
void clear();

}  // namespace OverlayWindowPool
}  // namespace quorvel
