#include "platform/kde/kde_shortcut_trigger.h"

#include <tuple>

namespace quorvel {

KdeTrigger kdeTrigger(const CaptureShortcut& shortcut, const std::optional<ShiftedSymbol>& shifted) {
    const bool withShift = (shortcut.modifiers & HotKeyModifier::shift) != 0;
    // A symbol that types nothing has no name Qt would read back.
    if (!withShift || !shifted || shifted->text.empty()) {
        return {keyText(shortcut, KeySyntax::portal), keyText(shortcut, KeySyntax::kde)};
    }
    // KWin keeps Shift on a letter, so that Shift+W stays apart from W.
    const bool keepsShift = !shifted->shiftConsumed || shifted->letter;
    KdeTrigger trigger;
    for (const auto& [bit, portalName, keysName] :
         {std::tuple{HotKeyModifier::control, "CTRL", "Ctrl"}, std::tuple{HotKeyModifier::shift, "SHIFT", "Shift"},
          std::tuple{HotKeyModifier::command, "LOGO", "Meta"}}) {
        if ((shortcut.modifiers & bit) != 0 && (bit != HotKeyModifier::shift || keepsShift)) {
            trigger.portal.append(portalName).append("+");
            trigger.keys.append(keysName).append("+");
        }
    }
    trigger.portal.append(shifted->name);
    trigger.keys.append(shifted->text);
    return trigger;
}

}  // namespace quorvel
