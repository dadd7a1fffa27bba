// KDE's global shortcuts: the trigger asked of its portal, the keyboard layout it comes from, and what the
// user is told from kglobalaccel's records.
#include "platform/kde/kde_keyboard.h"
#include "platform/kde/kde_shortcut_trigger.h"
#include "platform/kde/kglobalaccel_shortcuts.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// The first two capture shortcuts: Print with no Shift, and the alternative region capture
// Ctrl+Shift+Super+4.
const CaptureShortcut& print = captureShortcuts[0];
const CaptureShortcut& regionAlt = captureShortcuts[1];

TEST(KdeShortcutTriggerTest, ShiftIsAskedForOnlyWhereKWinKeepsIt) {
    // The combination as it is named, where the layout gives nothing better.
    const KdeTrigger asNamed{"CTRL+SHIFT+LOGO+4", "Ctrl+Shift+Meta+4"};
    // The fields of ShiftedSymbol are a key symbol name, the text it types and two flags. By the
    // cases below, the first flag false leaves the combination as named, and the second flag true
    // keeps Shift.
    const ShiftedSymbol dollar{"dollar", "$", true, false};
    struct Case {
        const char* what;
        std::optional<ShiftedSymbol> shifted;
        KdeTrigger expected;
    };
    // Where Shift is dropped, the digit is replaced by what Shift+digit gives: the symbol name in
    // the first form and its text in the second, e.g. 4 with dollar gives CTRL+LOGO+dollar and
    // Ctrl+Meta+$.
    const Case cases[] = {
        {"Shift+4 types $ on a US layout", dollar, {"CTRL+LOGO+dollar", "Ctrl+Meta+$"}},
        {"French: Shift+4 types 4", ShiftedSymbol{"4", "4", true, false}, {"CTRL+LOGO+4", "Ctrl+Meta+4"}},
        {"a key whose Shift changes nothing", ShiftedSymbol{"4", "4", false, false}, asNamed},
        {"a letter keeps Shift", ShiftedSymbol{"Q", "Q", true, true}, {"CTRL+SHIFT+LOGO+Q", "Ctrl+Shift+Meta+Q"}},
        {"a symbol that types nothing", ShiftedSymbol{"dead_acute", "", true, false}, asNamed},
        {"no layout", std::nullopt, asNamed},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kdeTrigger(regionAlt, c.shifted), c.expected) << c.what;
    }
    // Print asks for no Shift, so no shifted symbol changes it.
    EXPECT_EQ(kdeTrigger(print, dollar), (KdeTrigger{"Print", "Print"})) << "a key without Shift";
}

TEST(KdeKeyboardTest, TheShiftedDigitComesFromTheLayout) {
    struct Case {
        KeyboardLayout layout;
        char digit;
        std::optional<ShiftedSymbol> expected;
    };
    // Looked up in real keyboard layouts by name; a layout name that is not found gives no symbol
    // rather than a guess.
    const Case cases[] = {
        {{"pc104", "us", "", ""}, '4', ShiftedSymbol{"dollar", "$", true, false}},
        {{"pc104", "us", "", ""}, '3', ShiftedSymbol{"numbersign", "#", true, false}},
        {{"pc105", "de", "", ""}, '3', ShiftedSymbol{"section", "§", true, false}},
        {{"pc105", "fr", "", ""}, '4', ShiftedSymbol{"4", "4", true, false}},
        {{"pc104", "no-such-layout", "", ""}, '4', std::nullopt},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KdeKeyboard::shiftedDigit(c.layout, c.digit), c.expected) << c.layout.layout << " " << c.digit;
    }
}

TEST(KGlobalAccelShortcutsTest, OnlyTheKeysKGlobalAccelMadeActiveAreTold) {
    // Another program's record holding Print, used as the holder the user is told about.
    const KGlobalAccelShortcut spectacle{"_launch", "org.kde.spectacle.desktop", "Spectacle", {"Print"}};
    // Our record for region capture, with the keys kglobalaccel reports as active.
    const auto ours = [](std::vector<std::string> keys) {
        return KGlobalAccelShortcut{"region-capture", "Quorvel", "Quorvel", std::move(keys)};
    };
    struct Case {
        const char* what;
        const CaptureShortcut& shortcut;
        std::string asked;
        std::optional<KGlobalAccelShortcut> bound;
        std::vector<KGlobalAccelShortcut> holders;
        DesktopShortcut expected;
    };
    // When the key we asked for is among the active ones, the user sees the combination as named.
    // When only a key of the user's own is active, that key is shown. With no active key, the
    // result is false and names any other record holding the key, never our own.
    const Case cases[] = {
        {"the key asked for", regionAlt, "Meta+Ctrl+$", ours({"Meta+Ctrl+$"}), {}, {"Ctrl+Shift+Super+4", true, ""}},
        {"a key the user chose",
         regionAlt,
         "Meta+Ctrl+$",
         ours({"Meta+Shift+S", "Meta+Ctrl+$"}),
         {},
         {"Ctrl+Shift+Super+4", true, ""}},
        {"only a key the user chose", regionAlt, "Meta+Ctrl+$", ours({"Meta+Shift+S"}), {}, {"Meta+Shift+S", true, ""}},
        {"held by another program", print, "Print", ours({}), {spectacle}, {"Print Screen", false, "Spectacle"}},
        {"no record of ours", print, "Print", std::nullopt, {spectacle}, {"Print Screen", false, "Spectacle"}},
        {"left without a key", print, "Print", ours({}), {}, {"Print Screen", false, ""}},
        {"our own record is no other holder", print, "Print", ours({}), {ours({"Print"})}, {"Print Screen", false, ""}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(settledShortcut(c.shortcut, c.asked, c.bound, c.holders), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace quorvel
