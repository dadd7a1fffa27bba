#pragma once

#include "platform/capture_shortcuts.h"
#include "platform/kde/kde_keyboard.h"

#include <optional>
#include <string>

namespace quorvel {

// A shortcut's key as KWin matches it. KWin names a press by the symbol the key gives and drops the
// modifiers that went into making it: Ctrl+Shift+Super+4 on a US layout reaches it as Meta+Ctrl+$, and
// a shortcut bound to Meta+Ctrl+Shift+4 never fires.
struct KdeTrigger {
    // As the portal's preferred_trigger, which KDE's portal reads as XKB's symbol names: "CTRL+LOGO+dollar".
    std::string portal;
    // As KDE's settings write it, Qt's way: "Ctrl+Meta+$".
    std::string keys;

    bool operator==(const KdeTrigger&) const = default;
};

// For a shortcut with Shift, `shifted` is what its key gives with Shift held; without one the key is
// asked for as it is named.
KdeTrigger kdeTrigger(const CaptureShortcut& shortcut, const std::optional<ShiftedSymbol>& shifted);

}  // namespace quorvel
