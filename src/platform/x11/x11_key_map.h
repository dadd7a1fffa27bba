#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

// How the program's key combinations become X11 passive grabs; pure logic over a copy of the
// server's keyboard and modifier mappings.
namespace quorvel::X11KeyMap {

using Keysym = std::uint32_t;
using Keycode = std::uint8_t;

inline constexpr std::uint16_t shiftMask = 1 << 0;
inline constexpr std::uint16_t lockMask = 1 << 1;
inline constexpr std::uint16_t controlMask = 1 << 2;
// The eight modifier bits; the rest of a key event's state are pointer buttons.
inline constexpr std::uint16_t allModifiers = 0xff;

struct KeyboardMapping {
    Keycode minKeycode = 8;
    int keysymsPerKeycode = 0;
    // keysymsPerKeycode entries for each keycode from minKeycode on.
    std::vector<Keysym> keysyms;
    int keycodesPerModifier = 0;
    // keycodesPerModifier entries for each of the eight modifiers, Shift first; zero for none.
    std::vector<Keycode> modifierKeycodes;

    // Every keycode that carries one of `wanted` in any column, ascending.
    std::vector<Keycode> keycodesFor(std::span<const Keysym> wanted) const;
    // The modifier bits whose keys carry one of `wanted`; zero when none does.
    std::uint16_t modifierMaskFor(std::span<const Keysym> wanted) const;
};

struct Grab {
    Keycode keycode = 0;
    std::uint16_t modifiers = 0;

    bool operator==(const Grab&) const = default;
};

// The keysyms that a virtual key code stands for: F13 is also XF86Tools, where common keymaps put the
// physical F13 key; the Print Screen key is Print. None for a key code this program does not use.
std::optional<std::vector<Keysym>> keysymsFor(std::uint32_t keyCode);

// X11 modifier bits for a mask of command (Super, whatever bit the keymap gives it), shift and control.
// None when the mask holds other bits or the keymap puts Super on no modifier.
std::optional<std::uint16_t> modifiersFor(std::uint32_t mask, const KeyboardMapping& mapping);

// The grabs of one combination: every keycode, each with the modifiers alone and with NumLock,
// CapsLock and both added, so that lock keys do not break it. Empty while the keymap has no such key;
// none when the combination has no X11 form at all.
std::optional<std::vector<Grab>> grabsFor(std::uint32_t keyCode, std::uint32_t mask, const KeyboardMapping& mapping);

}  // namespace quorvel::X11KeyMap
