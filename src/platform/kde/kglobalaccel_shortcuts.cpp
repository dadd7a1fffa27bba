#include "platform/kde/kglobalaccel_shortcuts.h"

#include <algorithm>

namespace quorvel {
namespace {

// The key asked for, named as the rest of the program names it.
std::string askedLabel(const CaptureShortcut& shortcut) {
    return shortcut.keyCode == HotKeyCode::print ? "Print Screen" : keyText(shortcut, KeySyntax::plain);
}

}  // namespace

DesktopShortcut settledShortcut(const CaptureShortcut& shortcut, const std::string& askedKeys,
                                const std::optional<KGlobalAccelShortcut>& bound,
                                const std::vector<KGlobalAccelShortcut>& holders) {
    if (bound && std::ranges::find(bound->keys, askedKeys) != bound->keys.end()) {
        return {askedLabel(shortcut), true, {}};
    }
    // One the user chose in KDE's settings.
    if (bound && !bound->keys.empty()) {
        return {bound->keys.front(), true, {}};
    }
    const auto holder = std::ranges::find_if(holders, [&](const KGlobalAccelShortcut& other) {
        return !other.keys.empty() && !(bound && other.component == bound->component && other.action == bound->action);
    });
    return {askedLabel(shortcut), false, holder != holders.end() ? holder->componentName : std::string()};
}

}  // namespace quorvel
