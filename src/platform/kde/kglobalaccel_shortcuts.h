#pragma once

#include "platform/capture_shortcuts.h"
#include "platform/hot_key_grabber.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// One shortcut as KDE's kglobalaccel lists it.
struct KGlobalAccelShortcut {
    std::string action;
    std::string component;
    // The component's name for people, as KDE's settings show it: "Spectacle".
    std::string componentName;
    // The keys it made active, as KDE's settings write them. A key another shortcut holds is not among them.
    std::vector<std::string> keys;

    bool operator==(const KGlobalAccelShortcut&) const = default;
};

// What the user is told of `shortcut`, whose key was asked for as `askedKeys` (written as KDE's settings
// write keys): `bound` is kglobalaccel's record of it, none when it has none; `holders` are the shortcuts
// it lists for the asked key.
DesktopShortcut settledShortcut(const CaptureShortcut& shortcut, const std::string& askedKeys,
                                const std::optional<KGlobalAccelShortcut>& bound,
                                const std::vector<KGlobalAccelShortcut>& holders);

}  // namespace quorvel
