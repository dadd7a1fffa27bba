/*
 * Reads the keyboard layout Plasma is configured with and uses xkbcommon to work out what a digit
 * key produces with Shift, Control and Super held. `configuredLayout` takes the model, first
 * layout, first variant and all options from kxkbrc. `shiftedDigit` compiles a keymap from those
 * names, finds the key carrying the digit, and reports the resulting keysym's name, its text,
 * whether Shift was consumed in producing it, and whether it is a letter. Every xkbcommon object
 * is held by a unique_ptr, so each early return releases what was made.
 */
#include "platform/kde/kde_keyboard.h"

#include <QChar>
#include <QDir>
#include <QSettings>
#include <QStandardPaths>

#include <xkbcommon/xkbcommon.h>

#include <array>
#include <memory>

namespace quorvel::KdeKeyboard {
namespace {

// Lets an xkbcommon unref function serve as a unique_ptr deleter, so each handle type gets its own
// release.
template <typename T, void (*release)(T*)>
struct Releaser {
    void operator()(T* pointer) const { release(pointer); }
};
using Context = std::unique_ptr<xkb_context, Releaser<xkb_context, xkb_context_unref>>;
using Keymap = std::unique_ptr<xkb_keymap, Releaser<xkb_keymap, xkb_keymap_unref>>;
using State = std::unique_ptr<xkb_state, Releaser<xkb_state, xkb_state_unref>>;

// The first entry of a comma-separated list, which QSettings hands over already split.
std::string firstOf(const QVariant& value) {
    const QStringList entries = value.toStringList();
    // Only the first layout and variant count; e.g. a LayoutList of "us,de" gives "us".
    return entries.isEmpty() ? std::string() : entries.front().section(QLatin1Char(','), 0, 0).trimmed().toStdString();
}

// The key whose first group carries `keysym` at any level.
std::optional<xkb_keycode_t> keyCarrying(xkb_keymap* keymap, xkb_keysym_t keysym) {
    // Scans only group 0, the first layout, at every shift level; the lowest key code carrying the
    // keysym wins.
    for (xkb_keycode_t key = xkb_keymap_min_keycode(keymap); key <= xkb_keymap_max_keycode(keymap); ++key) {
        const xkb_level_index_t levels = xkb_keymap_num_levels_for_key(keymap, key, 0);
        for (xkb_level_index_t level = 0; level < levels; ++level) {
            const xkb_keysym_t* symbols = nullptr;
            const int count = xkb_keymap_key_get_syms_by_level(keymap, key, 0, level, &symbols);
            for (int i = 0; i < count; ++i) {
                if (symbols[i] == keysym) {
                    return key;
                }
            }
        }
    }
    return std::nullopt;
}

}  // namespace

KeyboardLayout configuredLayout() {
    const QString file = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                             .filePath(QStringLiteral("kxkbrc"));
    QSettings settings(file, QSettings::IniFormat);
    settings.beginGroup(QStringLiteral("Layout"));
    return {firstOf(settings.value(QStringLiteral("Model"))), firstOf(settings.value(QStringLiteral("LayoutList"))),
            firstOf(settings.value(QStringLiteral("VariantList"))),
            settings.value(QStringLiteral("Options")).toStringList().join(QLatin1Char(',')).toStdString()};
}

std::optional<ShiftedSymbol> shiftedDigit(const KeyboardLayout& layout, char digit) {
    const Context context(xkb_context_new(XKB_CONTEXT_NO_FLAGS));
    if (!context) {
        return std::nullopt;
    }
    // Empty names take XKB's defaults, and the XKB_DEFAULT_* variables as KWin does.
    const xkb_rule_names names{nullptr, layout.model.empty() ? nullptr : layout.model.c_str(),
                               layout.layout.empty() ? nullptr : layout.layout.c_str(),
                               layout.variant.empty() ? nullptr : layout.variant.c_str(),
                               layout.options.empty() ? nullptr : layout.options.c_str()};
    const Keymap keymap(xkb_keymap_new_from_names(context.get(), &names, XKB_KEYMAP_COMPILE_NO_FLAGS));
    if (!keymap) {
        return std::nullopt;
    }
    // Keysyms for 0 to 9 are consecutive, so '4' gives XKB_KEY_4.
    const std::optional<xkb_keycode_t> key = keyCarrying(keymap.get(), XKB_KEY_0 + (digit - '0'));
    if (!key) {
        return std::nullopt;
    }
    const State state(xkb_state_new(keymap.get()));
    xkb_mod_mask_t held = 0;
    // The combination the shortcut uses; a modifier the keymap lacks is left out of the mask
    // rather than failing.
    for (const char* modifier : {XKB_MOD_NAME_SHIFT, XKB_MOD_NAME_CTRL, XKB_MOD_NAME_LOGO}) {
        const xkb_mod_index_t index = xkb_keymap_mod_get_index(keymap.get(), modifier);
        if (index != XKB_MOD_INVALID) {
            held |= xkb_mod_mask_t{1} << index;
        }
    }
    // Puts the modifiers in the depressed set with all groups 0, so the symbol is the one this
    // combination yields in the first layout.
    xkb_state_update_mask(state.get(), held, 0, 0, 0, 0, 0);
    const xkb_keysym_t symbol = xkb_state_key_get_one_sym(state.get(), *key);
    if (symbol == XKB_KEY_NoSymbol) {
        return std::nullopt;
    }
    ShiftedSymbol shifted;
    std::array<char, 64> buffer{};
    // A keysym without a name gives no result; one without text keeps an empty `text`.
    if (xkb_keysym_get_name(symbol, buffer.data(), buffer.size()) <= 0) {
        return std::nullopt;
    }
    shifted.name = buffer.data();
    if (xkb_keysym_to_utf8(symbol, buffer.data(), buffer.size()) > 0) {
        shifted.text = buffer.data();
    }
    shifted.shiftConsumed =
        xkb_state_mod_index_is_consumed2(state.get(), *key, xkb_keymap_mod_get_index(keymap.get(), XKB_MOD_NAME_SHIFT),
                                         XKB_CONSUMED_MODE_GTK) == 1;
    shifted.letter = QChar::isLetter(xkb_keysym_to_utf32(symbol));
    return shifted;
}

}  // namespace quorvel::KdeKeyboard
