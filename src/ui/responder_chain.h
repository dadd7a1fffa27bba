#pragma once

#include "ui/menu_responder.h"

class QWidget;

namespace quorvel {

// The path a main-menu command travels: the focused text widget (see text_responders.h), then the
// controller of the focused window, then that window itself (Close), then the application object
// (About, Hide), then the application delegate.
namespace ResponderChain {

// The last link; set once at launch. Null for none.
void setApplicationDelegate(MenuResponder* delegate);

// Makes `controller` the link that follows the focused widget while `window` is the active window.
// The controller must outlive the window; pass null to remove it.
void setWindowController(QWidget* window, MenuResponder* controller);

// Whether some link of the chain as it stands now implements `action` and can carry it out.
bool canSend(MenuAction action);

// Sends `action` to the first link that implements it; false when none does or that link cannot
// carry it out now.
bool send(MenuAction action, int tag = 0);

}  // namespace ResponderChain
}  // namespace quorvel
