/*
 * Takes the portal at its word: preferred triggers in the portal's key syntax, and each binding as
 * described.
 */
#include "platform/portal/global_shortcuts_desktop.h"

namespace quorvel {

std::string GlobalShortcutsDesktop::preferredTrigger(const CaptureShortcut& shortcut) {
    return keyText(shortcut, KeySyntax::portal);
}

DesktopShortcuts GlobalShortcutsDesktop::settle(const QString&, const std::map<std::uint32_t, std::string>& described) {
    DesktopShortcuts settled;
    for (const auto& [identifier, trigger] : described) {
        // A shortcut counts as bound only when the portal described a trigger for it.
        settled.bound[identifier] = {trigger, !trigger.empty(), {}};
    }
    return settled;
}

}  // namespace quorvel
