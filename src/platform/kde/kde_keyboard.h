#pragma once

#include <optional>
#include <string>

namespace quorvel {

// The keyboard layout KWin types with: XKB rule names, empty where XKB's defaults apply.
struct KeyboardLayout {
    std::string model;
    std::string layout;
    std::string variant;
    std::string options;
};

// What a key gives while Shift is held beside Ctrl and Super, as KWin's keyboard makes it.
struct ShiftedSymbol {
    // XKB's name of the symbol, "dollar".
    std::string name;
    // What it types, "$"; empty for a symbol that types nothing.
    std::string text;
    // Whether Shift went into making the symbol: KWin then leaves it out of the combination it matches.
    bool shiftConsumed = true;
    bool letter = false;

    bool operator==(const ShiftedSymbol&) const = default;
};

namespace KdeKeyboard {

// The first layout of the user's keyboard settings (kxkbrc), as KWin reads them at start.
KeyboardLayout configuredLayout();

// What the key that carries `digit` gives with Shift, in the first group of `layout`; none when no key
// carries the digit or the layout cannot be compiled.
std::optional<ShiftedSymbol> shiftedDigit(const KeyboardLayout& layout, char digit);

}  // namespace KdeKeyboard
}  // namespace quorvel
