/*
 * Describes the three capture hot keys and turns them into text that desktops and compositors
 * accept. keyText writes a key and its modifiers in one KeySyntax form, and compositorConfigLines
 * pairs that text with the command from captureCommand. programWord and thisProgramWord choose how
 * that command names the program: the bare name when a folder on PATH holds this same executable,
 * its shell-quoted path otherwise.
 */
#include "platform/capture_shortcuts.h"

#include "platform/platform_loader.h"

#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace quorvel {
namespace {

constexpr std::uint32_t controlShiftCommand =
    HotKeyModifier::control | HotKeyModifier::shift | HotKeyModifier::command;

// Key codes without a name give an empty string, so keyText then ends with the modifiers and their
// separators only.
std::string_view keyName(std::uint32_t keyCode) {
    switch (keyCode) {
    case HotKeyCode::print: return "Print";
    case HotKeyCode::f13: return "F13";
    case HotKeyCode::digit4: return "4";
    case HotKeyCode::digit3: return "3";
    case HotKeyCode::digit5: return "5";
    default: return "";
    }
}

// Comparing device and inode makes a symlink or another spelling of the same path count as the
// same file. A failed stat, such as no "quorvel" in that folder, gives false.
bool sameFile(const std::string& a, std::string_view b) {
    struct stat first {}, second {};
    return stat(a.c_str(), &first) == 0 && stat(std::string(b).c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

}  // namespace

const std::array<CaptureShortcut, 3> captureShortcuts{{
    {HotKeyID::regionCapture, HotKeyCode::print, 0, "region-capture", "Capture a region", "region"},
    {HotKeyID::regionCaptureAlt, HotKeyCode::digit4, controlShiftCommand, "region-capture-alt",
     "Capture a region", "region"},
    {HotKeyID::fullScreenCapture, HotKeyCode::digit3, controlShiftCommand, "full-screen-capture",
     "Capture the display under the pointer", "screen"},
}};

std::string keyText(std::uint32_t keyCode, std::uint32_t modifiers, KeySyntax syntax) {
    struct Names {
        std::string_view control, shift, command;
    };
    // Any syntax not listed, plain included, falls through to the last set of names.
    const Names names = syntax == KeySyntax::portal     ? Names{"CTRL", "SHIFT", "LOGO"}
                        : syntax == KeySyntax::gnome    ? Names{"<Control>", "<Shift>", "<Super>"}
                        : syntax == KeySyntax::sway     ? Names{"Ctrl", "Shift", "Mod4"}
                        : syntax == KeySyntax::hyprland ? Names{"CTRL", "SHIFT", "SUPER"}
                        : syntax == KeySyntax::kde      ? Names{"Ctrl", "Shift", "Meta"}
                                                        : Names{"Ctrl", "Shift", "Super"};
    std::vector<std::string_view> held;
    // The pairs are visited in this fixed order, so modifiers always appear as control, shift,
    // command, whatever the order of their bits.
    for (const auto& [bit, name] : {std::pair{HotKeyModifier::control, names.control},
                                    std::pair{HotKeyModifier::shift, names.shift},
                                    std::pair{HotKeyModifier::command, names.command}}) {
        if ((modifiers & bit) != 0) {
            held.push_back(name);
        }
    }
    const std::string_view key = keyName(keyCode);
    std::string text;
    // Example for the Print shortcut, which has no modifiers: gnome and the "+"-joined forms give
    // "Print", while hyprland gives ", Print" with nothing before the comma.
    switch (syntax) {
    case KeySyntax::gnome:
        for (const std::string_view modifier : held) text.append(modifier);
        return text.append(key);
    case KeySyntax::hyprland:
        for (const std::string_view modifier : held) text.append(text.empty() ? "" : " ").append(modifier);
        return text.append(", ").append(key);
    default:
        for (const std::string_view modifier : held) text.append(modifier).append("+");
        return text.append(key);
    }
}

std::string shellWord(std::string_view word) {
    // Words made only of these characters are returned as they are; an empty word is not plain, so
    // it comes back as ''.
    const bool plain = !word.empty() && std::all_of(word.begin(), word.end(), [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '/' ||
               c == '.' || c == '_' || c == '-' || c == '+';
    });
    if (plain) {
        return std::string(word);
    }
    std::string quoted = "'";
    // Each single quote becomes '\'' (close the quote, an escaped quote, reopen), so it's becomes
    // 'it'\''s'.
    for (const char c : word) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

std::string captureCommand(std::string_view program, const CaptureShortcut& shortcut) {
    // `program` is appended without quoting; the caller must pass it already as one shell word.
    return std::string(program).append(" --capture ").append(shortcut.captureMode);
}

std::vector<std::string> compositorConfigLines(std::string_view currentDesktop, std::string_view program) {
    // Hyprland is tested first, so a desktop string naming both Hyprland and sway gets Hyprland's
    // syntax. An unset desktop is treated as sway-like.
    const bool hyprland = PlatformLoader::mentionsDesktop(currentDesktop, "Hyprland");
    const bool swayLike = currentDesktop.empty() || PlatformLoader::mentionsDesktop(currentDesktop, "sway");
    std::vector<std::string> lines;
    for (const CaptureShortcut& shortcut : captureShortcuts) {
        const std::string command = captureCommand(program, shortcut);
        if (hyprland) {
            lines.push_back("bind = " + keyText(shortcut, KeySyntax::hyprland) + ", exec, " + command);
        } else if (swayLike) {
            lines.push_back("bindsym " + keyText(shortcut, KeySyntax::sway) + " exec " + command);
        } else {
            lines.push_back(keyText(shortcut, KeySyntax::plain) + ": " + command);
        }
    }
    return lines;
}

std::string programWord(std::string_view runningProgram, std::string_view searchPath) {
    // Splits the path list at each ':'; empty entries are skipped. The last entry has no colon,
    // which makes the next step end the loop.
    while (!searchPath.empty()) {
        const auto colon = searchPath.find(':');
        const std::string_view folder = searchPath.substr(0, colon);
        if (!folder.empty() && sameFile((std::filesystem::path(folder) / "quorvel").string(), runningProgram)) {
            return "quorvel";
        }
        searchPath = colon == std::string_view::npos ? std::string_view() : searchPath.substr(colon + 1);
    }
    return shellWord(runningProgram);
}

std::string thisProgramWord() {
    std::error_code error;
    // When /proc/self/exe cannot be read, the bare name is passed on instead. An unset PATH is
    // treated as empty, so the running path is returned shell-quoted.
    const std::filesystem::path running = std::filesystem::read_symlink("/proc/self/exe", error);
    const char* path = std::getenv("PATH");
    return programWord(error ? "quorvel" : running.string(), path != nullptr ? path : "");
}

}  // namespace quorvel
