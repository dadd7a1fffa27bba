// The key each capture row of the tray names, per route by which the session gives hot keys.
#include "app/capture_row_keys.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// Control, shift and command together; the expected names write this mix as Ctrl+Shift+Super
// before the digit.
constexpr std::uint32_t ctrlShiftSuper = HotKeyModifier::control | HotKeyModifier::shift | HotKeyModifier::command;

// Every key the X11 cases can hold: region capture has two plain keys and an alternative on digit
// 4, while full-screen and window capture have one each. Cases that lose a grab pick entries by
// index, so the order matters.
const std::vector<GrabbedHotKey> everyGrab = {
    {HotKeyCode::f13, 0, HotKeyID::regionCapture},
    {HotKeyCode::print, 0, HotKeyID::regionCapture},
    {HotKeyCode::digit4, ctrlShiftSuper, HotKeyID::regionCaptureAlt},
    {HotKeyCode::digit3, ctrlShiftSuper, HotKeyID::fullScreenCapture},
    {HotKeyCode::digit5, ctrlShiftSuper, HotKeyID::windowCapture},
};

// A desktop shortcut reported as working under `trigger`, with its third field left empty.
DesktopShortcut working(const char* trigger) { return {trigger, true, ""}; }

TEST(CaptureRowKeysTest, EachRouteNamesOnlyTheKeysThatWork) {
    struct Case {
        const char* title;
        SessionHotKeys session;
        CaptureRowKeys expected;
    };
    // On the portal route the desktop's shortcuts are keyed by number: in these expectations 1 and
    // 2 feed the region row and 3 the full-screen row, so a held 1 leaves 2's trigger named, and
    // no number feeds the window row. Grabs passed beside them are never named there. GNOME with
    // its shortcuts added names fixed keys, while the compositor route and no route name nothing
    // even with every grab present.
    const Case cases[] = {
        {"X11, every grab taken",
         {HotKeyRoute::x11Grabs, everyGrab, {}, false},
         {"Print Screen", "Ctrl+Shift+Super+3", "Ctrl+Shift+Super+5"}},
        // F13 is no Print Screen key on a PC keyboard: without Print the region's other key is named.
        {"X11, Print held by another program",
         {HotKeyRoute::x11Grabs, {everyGrab[0], everyGrab[2], everyGrab[3]}, {}, false},
         {"Ctrl+Shift+Super+4", "Ctrl+Shift+Super+3", ""}},
        {"X11, nothing grabbed", {HotKeyRoute::x11Grabs, {}, {}, false}, {"", "", ""}},
        {"portal, before the desktop answered", {HotKeyRoute::globalShortcutsPortal, everyGrab, {}, false}, {"", "", ""}},
        {"portal, the desktop's own keys",
         {HotKeyRoute::globalShortcutsPortal,
          everyGrab,
          DesktopShortcuts{{{1, working("Print")}, {2, working("Meta+Ctrl+$")}, {3, working("Meta+F3")}}, false},
          false},
         {"Print", "Meta+F3", ""}},
        {"portal, Print held by Spectacle and 3 unassigned",
         {HotKeyRoute::globalShortcutsPortal,
          {},
          DesktopShortcuts{{{1, {"Print", false, "Spectacle"}}, {2, working("Meta+Ctrl+$")}, {3, {"", false, ""}}}, true},
          false},
         {"Meta+Ctrl+$", "", ""}},
        {"portal, refused", {HotKeyRoute::globalShortcutsPortal, {}, std::nullopt, false}, {"", "", ""}},
        {"GNOME, shortcuts added",
         {HotKeyRoute::gnomeCustomShortcuts, {}, {}, true},
         {"Print Screen", "Ctrl+Shift+Super+3", ""}},
        {"GNOME, shortcuts missing", {HotKeyRoute::gnomeCustomShortcuts, {}, {}, false}, {"", "", ""}},
        {"compositor configuration", {HotKeyRoute::compositorConfig, everyGrab, {}, true}, {"", "", ""}},
        {"no route", {HotKeyRoute::none, everyGrab, {}, true}, {"", "", ""}},
    };
    // Rows are compared one by one, so a failure shows which row differs, labelled with the case
    // title.
    for (const Case& c : cases) {
        const CaptureRowKeys keys = captureRowKeys(c.session);
        EXPECT_EQ(keys.region, c.expected.region) << c.title;
        EXPECT_EQ(keys.fullScreen, c.expected.fullScreen) << c.title;
        EXPECT_EQ(keys.window, c.expected.window) << c.title;
    }
}

}  // namespace
}  // namespace quorvel
