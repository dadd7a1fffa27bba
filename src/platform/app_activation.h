#pragma once

#include <functional>

namespace quorvel {

// Whether the application presents itself as an ordinary windowed application (regular) or only through
// its status item (accessory). There is no Dock on Linux: the state is kept here, and while the
// application is an accessory one its windows skip the taskbar where the desktop supports that.
enum class ActivationPolicy { regular, accessory };

namespace AppActivation {

// Regular until someone sets otherwise.
ActivationPolicy policy();
void setPolicy(ActivationPolicy policy);

// What the return rule reads. The editor reports whether any editor window is open; the Date Shift
// window reports whether it exists and is visible (a window that is closing reports false). A fact
// nobody reports counts as false.
void setOpenEditorsSource(std::function<bool()> anyEditorOpen);
void setDateShiftWindowSource(std::function<bool()> dateShiftWindowVisible);

// Returns the application to accessory unless an editor is open or the Date Shift window is visible.
// Windows call it after they have closed.
void considerAccessory();

}  // namespace AppActivation
}  // namespace quorvel
