#pragma once

#include "ui/menu_responder.h"

#include <memory>

class QWidget;

namespace quorvel {

// What a focused text widget answers in the responder chain: cut, copy, paste, select all, undo and
// redo (only copy and select all when it is read-only). Line edits, text edits, spin boxes, editable
// combo boxes and an editable text item in a graphics view take part; anything else gives null.
std::unique_ptr<MenuResponder> textResponderFor(QWidget* focus);

}  // namespace quorvel
