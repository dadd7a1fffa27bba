#pragma once

#include "platform/hot_key_id.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The three hot keys as desktops that bind keys themselves see them: one key each, the Print Screen
// key in its PC form. Each runs a capture command of the program.
struct CaptureShortcut {
    HotKeyID id;
    std::uint32_t keyCode;
    std::uint32_t modifiers;
    // A name for the shortcut that stays the same between runs.
    std::string_view name;
    std::string_view description;
    // The argument of `--capture`.
    std::string_view captureMode;
};

extern const std::array<CaptureShortcut, 3> captureShortcuts;

// The ways desktops write a key combination.
enum class KeySyntax {
    // Desktop portals': "CTRL+SHIFT+LOGO+4".
    portal,
    // GTK accelerators, as GNOME's settings hold them: "<Control><Shift><Super>4".
    gnome,
    // sway's bindsym: "Ctrl+Shift+Mod4+4".
    sway,
    // Hyprland's bind, modifiers and key: "CTRL SHIFT SUPER, 4".
    hyprland,
    // KDE's shortcut settings, which write keys as Qt does: "Ctrl+Shift+Meta+4".
    kde,
    // For people: "Ctrl+Shift+Super+4".
    plain,
};

std::string keyText(std::uint32_t keyCode, std::uint32_t modifiers, KeySyntax syntax);
inline std::string keyText(const CaptureShortcut& shortcut, KeySyntax syntax) {
    return keyText(shortcut.keyCode, shortcut.modifiers, syntax);
}

// The program's path as one word of a shell command line, quoted when it must be.
std::string shellWord(std::string_view word);

// "quorvel --capture region", with `program` as given (already one word).
std::string captureCommand(std::string_view program, const CaptureShortcut& shortcut);

// The lines to add to the configuration of the compositor named in XDG_CURRENT_DESKTOP (sway's
// syntax for sway and its relatives, Hyprland's for Hyprland, key and command otherwise).
std::vector<std::string> compositorConfigLines(std::string_view currentDesktop, std::string_view program);

// How the program is best called from a desktop's shortcut: "quorvel" when that name on `searchPath`
// is the running program, its full path otherwise.
std::string programWord(std::string_view runningProgram, std::string_view searchPath);
// The same for this process and its PATH.
std::string thisProgramWord();

}  // namespace quorvel
