/*
 * Table tests of PlatformLoader's two decisions from a SessionFacts given as six strings: which
 * capture backends to try, in order, and which routes hot keys take. The first string is a forced
 * backend name that overrides the rest, apart from an unknown name such as mir, which is ignored.
 * The last is Qt's platform, and offscreen there gives none unless a backend is forced.
 */
#include "platform/platform_loader.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Kinds = std::vector<PlatformKind>;

TEST(PlatformLoaderTest, TheSessionDecidesWhichBackendsAreTried) {
    struct Case {
        const char* what;
        SessionFacts session;
        Kinds expected;
    };
    // A Wayland socket puts a session on Wayland even when Qt runs through XWayland. KDE tries
    // kwin before the portal, GNOME only the portal, and other Wayland desktops wlr before the
    // portal.
    const Case cases[] = {
        {"X11 session", {"", "", ":0", "x11", "XFCE", "xcb"}, {PlatformKind::x11}},
        {"a display without a session type", {"", "", ":0", "", "", "xcb"}, {PlatformKind::x11}},
        {"sway", {"", "wayland-1", "", "wayland", "sway", "wayland"}, {PlatformKind::wlr, PlatformKind::portal}},
        // Qt through XWayland still lives in a Wayland session, whose X server sees only X clients.
        {"XWayland", {"", "wayland-0", ":1", "wayland", "Hyprland", "xcb"}, {PlatformKind::wlr, PlatformKind::portal}},
        {"Wayland socket, no session type", {"", "wayland-0", ":1", "", "", "xcb"},
         {PlatformKind::wlr, PlatformKind::portal}},
        {"GNOME", {"", "wayland-0", ":0", "wayland", "ubuntu:GNOME", "wayland"}, {PlatformKind::portal}},
        {"KDE", {"", "wayland-0", ":0", "wayland", "KDE", "wayland"}, {PlatformKind::kwin, PlatformKind::portal}},
        {"Qt offscreen", {"", "wayland-0", ":0", "wayland", "sway", "offscreen"}, {PlatformKind::none}},
        {"nothing at all", {}, {PlatformKind::none}},
        {"forced wlr", {"wlr", "", ":0", "x11", "", "offscreen"}, {PlatformKind::wlr}},
        {"forced x11", {"x11", "wayland-0", "", "wayland", "sway", "wayland"}, {PlatformKind::x11}},
        {"forced kwin", {"kwin", "wayland-0", "", "wayland", "KDE", "wayland"}, {PlatformKind::kwin}},
        {"forced portal", {"portal", "wayland-0", "", "wayland", "sway", "wayland"}, {PlatformKind::portal}},
        {"forced null", {"null", "", ":0", "x11", "", "xcb"}, {PlatformKind::none}},
        {"an unknown name is not obeyed", {"mir", "", ":0", "x11", "", "xcb"}, {PlatformKind::x11}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformLoader::candidates(c.session), c.expected) << c.what;
    }
}

TEST(PlatformLoaderTest, TheSessionDecidesHowHotKeysArrive) {
    using Routes = std::vector<HotKeyRoute>;
    // The portal first and the compositor's configuration after it. Sway through XWayland gets the
    // same pair as KDE.
    const Routes kde = {HotKeyRoute::globalShortcutsPortal, HotKeyRoute::compositorConfig};
    struct Case {
        const char* what;
        SessionFacts session;
        Routes expected;
    };
    const Case cases[] = {
        {"X11 session", {"", "", ":0", "x11", "GNOME", "xcb"}, {HotKeyRoute::x11Grabs}},
        // The portal where it has the interface; otherwise GNOME's own shortcuts or the compositor's file.
        {"GNOME", {"", "wayland-0", ":0", "wayland", "ubuntu:GNOME", "wayland"},
         {HotKeyRoute::globalShortcutsPortal, HotKeyRoute::gnomeCustomShortcuts}},
        {"KDE", {"", "wayland-0", ":0", "wayland", "KDE", "wayland"}, kde},
        {"sway through XWayland", {"", "wayland-1", ":1", "wayland", "sway", "xcb"}, kde},
        {"Qt offscreen", {"", "", ":0", "x11", "", "offscreen"}, {HotKeyRoute::none}},
        {"nothing at all", {}, {HotKeyRoute::none}},
        {"forced x11", {"x11", "wayland-0", "", "wayland", "sway", "wayland"}, {HotKeyRoute::x11Grabs}},
        {"forced null", {"null", "", ":0", "x11", "", "xcb"}, {HotKeyRoute::none}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(PlatformLoader::hotKeyRoutes(c.session), c.expected) << c.what;
    }
}

}  // namespace
}  // namespace quorvel
