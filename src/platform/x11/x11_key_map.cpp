/*
 * Turns the application's hot-key codes and modifier flags into X11 passive-grab pairs against a
 * snapshot of the server's keyboard mapping. keysymsFor names the keysyms a hot-key code may
 * carry. modifiersFor turns command, shift and control into server modifier bits, finding which
 * modifier row holds a Super key. grabsFor crosses every keycode carrying one of those keysyms
 * with the modifier bits plus each mix of NumLock and Lock, because a passive grab matches the
 * modifier state exactly.
 */
#include "platform/x11/x11_key_map.h"

#include "platform/hot_key_id.h"

#include <algorithm>

namespace quorvel::X11KeyMap {
namespace {

constexpr Keysym digit3Keysym = 0x0033;
constexpr Keysym digit4Keysym = 0x0034;
constexpr Keysym digit5Keysym = 0x0035;
constexpr Keysym f13Keysym = 0xffca;
constexpr Keysym printKeysym = 0xff61;
constexpr Keysym toolsKeysym = 0x1008ff81;  // XF86Tools
constexpr Keysym superLeft = 0xffeb;
constexpr Keysym superRight = 0xffec;
constexpr Keysym numLock = 0xff7f;

// A linear search; the wanted lists hold one or two keysyms.
bool contains(std::span<const Keysym> wanted, Keysym keysym) { return std::ranges::find(wanted, keysym) != wanted.end(); }

}  // namespace

// Row r of the keysym table is keycode minKeycode + r, and a keycode counts if any of its non-zero
// entries is wanted. For example, with minKeycode 8 and 7 keysyms per keycode, entries 14 to 20
// form row 2, which is keycode 10.
std::vector<Keycode> KeyboardMapping::keycodesFor(std::span<const Keysym> wanted) const {
    std::vector<Keycode> found;
    // This guards the division below; a mapping that was never read yields no keycodes.
    if (keysymsPerKeycode <= 0) {
        return found;
    }
    const std::size_t rows = keysyms.size() / static_cast<std::size_t>(keysymsPerKeycode);
    // The loop stops at keycode 255, the highest an X keycode can be.
    for (std::size_t row = 0; row < rows && minKeycode + row <= 255; ++row) {
        const auto first = keysyms.begin() + static_cast<std::ptrdiff_t>(row) * keysymsPerKeycode;
        if (std::any_of(first, first + keysymsPerKeycode, [&](Keysym k) { return k != 0 && contains(wanted, k); })) {
            found.push_back(static_cast<Keycode>(minKeycode + row));
        }
    }
    return found;
}

// Modifier row m contributes bit 1 << m when any of its keycodes carries a wanted keysym. For
// example, with 4 keycodes per modifier, a Super keycode at index 13 is in row 3 and sets bit 8.
std::uint16_t KeyboardMapping::modifierMaskFor(std::span<const Keysym> wanted) const {
    const std::vector<Keycode> keys = keycodesFor(wanted);
    std::uint16_t mask = 0;
    for (int modifier = 0; modifier < 8 && keycodesPerModifier > 0; ++modifier) {
        for (int i = 0; i < keycodesPerModifier; ++i) {
            const std::size_t at = static_cast<std::size_t>(modifier * keycodesPerModifier + i);
            if (at < modifierKeycodes.size() && modifierKeycodes[at] != 0 &&
                std::ranges::find(keys, modifierKeycodes[at]) != keys.end()) {
                mask |= static_cast<std::uint16_t>(1 << modifier);
            }
        }
    }
    return mask;
}

std::optional<std::vector<Keysym>> keysymsFor(std::uint32_t keyCode) {
    switch (keyCode) {
    case HotKeyCode::f13:
        // Either keysym's keycodes are grabbed, so the key works under keymaps that label it
        // either way.
        return std::vector<Keysym>{f13Keysym, toolsKeysym};
    case HotKeyCode::print:
        return std::vector<Keysym>{printKeysym};
    case HotKeyCode::digit4:
        return std::vector<Keysym>{digit4Keysym};
    case HotKeyCode::digit3:
        return std::vector<Keysym>{digit3Keysym};
    case HotKeyCode::digit5:
        return std::vector<Keysym>{digit5Keysym};
    default:
        // Any other hot-key code has no X11 form, and grab refuses it.
        return std::nullopt;
    }
}

std::optional<std::uint16_t> modifiersFor(std::uint32_t mask, const KeyboardMapping& mapping) {
    constexpr std::uint32_t known = HotKeyModifier::command | HotKeyModifier::shift | HotKeyModifier::control;
    // A flag outside command, shift and control makes the whole combination inexpressible.
    if ((mask & ~known) != 0) {
        return std::nullopt;
    }
    std::uint16_t modifiers = 0;
    if ((mask & HotKeyModifier::command) != 0) {
        const Keysym supers[] = {superLeft, superRight};
        const std::uint16_t super = mapping.modifierMaskFor(supers);
        // Command needs Super bound to some modifier row; without one there is no mask to grab
        // with.
        if (super == 0) {
            return std::nullopt;
        }
        modifiers |= super;
    }
    if ((mask & HotKeyModifier::shift) != 0) {
        // Shift and control have fixed core-protocol bits and need no lookup.
        modifiers |= shiftMask;
    }
    if ((mask & HotKeyModifier::control) != 0) {
        modifiers |= controlMask;
    }
    return modifiers;
}

std::optional<std::vector<Grab>> grabsFor(std::uint32_t keyCode, std::uint32_t mask, const KeyboardMapping& mapping) {
    const std::optional<std::vector<Keysym>> keysyms = keysymsFor(keyCode);
    const std::optional<std::uint16_t> modifiers = modifiersFor(mask, mapping);
    if (!keysyms || !modifiers) {
        return std::nullopt;
    }
    const Keysym numLocks[] = {numLock};
    // This is 0 when no modifier row holds NumLock. The variants below then collapse.
    const std::uint16_t numLockMask = mapping.modifierMaskFor(numLocks);
    std::vector<std::uint16_t> variants;
    // The grab is repeated with NumLock, Lock and both added, deduplicated. For example, with
    // numLockMask 0 the four candidates reduce to the bare modifiers and the modifiers with Lock.
    for (const std::uint16_t locks : {std::uint16_t{0}, numLockMask, lockMask, std::uint16_t(numLockMask | lockMask)}) {
        const auto variant = static_cast<std::uint16_t>(*modifiers | locks);
        if (std::ranges::find(variants, variant) == variants.end()) {
            variants.push_back(variant);
        }
    }
    std::vector<Grab> grabs;
    // If no keycode carries the keysyms, the result is an empty list rather than none, so grab
    // accepts the combination with nothing grabbed.
    for (const Keycode keycode : mapping.keycodesFor(*keysyms)) {
        for (const std::uint16_t variant : variants) {
            grabs.push_back({keycode, variant});
        }
    }
    return grabs;
}

}  // namespace quorvel::X11KeyMap
