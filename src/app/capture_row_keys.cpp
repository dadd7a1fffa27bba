#include "app/capture_row_keys.h"

#include "platform/capture_shortcuts.h"

#include <initializer_list>
#include <map>

namespace quorvel {
namespace {

// The shortcut row's names: the Print key is "Print Screen", as it is labelled.
std::string keyLabel(std::uint32_t keyCode, std::uint32_t modifiers) {
    return keyCode == HotKeyCode::print && modifiers == 0 ? "Print Screen" : keyText(keyCode, modifiers, KeySyntax::plain);
}

// The key that works for each hot key, the first one given where several do.
std::map<HotKeyID, std::string> workingKeys(const SessionHotKeys& session) {
    std::map<HotKeyID, std::string> keys;
    switch (session.route) {
    case HotKeyRoute::x11Grabs:
        for (const GrabbedHotKey& grabbed : session.grabbed) {
            // A PC keyboard's Print Screen key never sends F13: it stands for that key only on a Mac's.
            if (grabbed.keyCode != HotKeyCode::f13) {
                keys.try_emplace(grabbed.id, keyLabel(grabbed.keyCode, grabbed.modifiers));
            }
        }
        break;
    case HotKeyRoute::globalShortcutsPortal:
        if (session.desktopAnswer) {
            for (const auto& [identifier, shortcut] : session.desktopAnswer->bound) {
                const std::optional<HotKeyID> id = hotKeyIDFromRaw(identifier);
                if (id && shortcut.active && !shortcut.trigger.empty()) {
                    keys.try_emplace(*id, shortcut.trigger);
                }
            }
        }
        break;
    case HotKeyRoute::gnomeCustomShortcuts:
        if (session.gnomeShortcutsAdded) {
            for (const CaptureShortcut& shortcut : captureShortcuts) {
                keys.try_emplace(shortcut.id, keyLabel(shortcut.keyCode, shortcut.modifiers));
            }
        }
        break;
    // Whether the user added the lines to the compositor's configuration, the program cannot tell.
    case HotKeyRoute::compositorConfig:
    case HotKeyRoute::none:
        break;
    }
    return keys;
}

}  // namespace

CaptureRowKeys captureRowKeys(const SessionHotKeys& session) {
    const std::map<HotKeyID, std::string> keys = workingKeys(session);
    const auto first = [&](std::initializer_list<HotKeyID> ids) {
        for (const HotKeyID id : ids) {
            if (const auto found = keys.find(id); found != keys.end()) {
                return found->second;
            }
        }
        return std::string();
    };
    return {first({HotKeyID::regionCapture, HotKeyID::regionCaptureAlt}), first({HotKeyID::fullScreenCapture}),
            first({HotKeyID::windowCapture})};
}

}  // namespace quorvel
