#pragma once

#include "platform/capture_backend.h"
#include "platform/hot_key_grabber.h"
#include "platform/pointer_badge.h"

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The desktop backends the program can run on; `none` captures nothing and grabs no key.
enum class PlatformKind { x11, wlr, kwin, portal, none };

// How global hot keys reach the program: keys it grabs itself, shortcuts the desktop binds through its
// portal, GNOME's custom keyboard shortcuts running its capture command, lines the user adds to the
// compositor's configuration, or nothing.
enum class HotKeyRoute { x11Grabs, globalShortcutsPortal, gnomeCustomShortcuts, compositorConfig, none };

// What the environment tells about the session the program was started in.
struct SessionFacts {
    // QUORVEL_PLATFORM: "x11", "wlr", "kwin", "portal" or "null" forces that backend (tests do this).
    std::string forced;
    std::string waylandDisplay;
    std::string display;
    std::string sessionType;
    std::string currentDesktop;
    // Qt's platform plugin ("xcb", "wayland", "offscreen"…); empty before the application object exists.
    std::string qtPlatform;
};

namespace PlatformLoader {

SessionFacts sessionFromEnvironment();

// Whether the colon-separated XDG_CURRENT_DESKTOP list `desktops` names `name`.
bool mentionsDesktop(std::string_view desktops, std::string_view name);

// A session with a Wayland compositor, even when Qt runs through XWayland.
bool isWaylandSession(const SessionFacts& session);

std::optional<PlatformKind> parseForced(std::string_view name);

// The backends worth trying, best first; the last one is taken when none before it is offered.
std::vector<PlatformKind> candidates(const SessionFacts& session);

// Before the application object exists: runs Qt natively on a Wayland compositor, never through
// XWayland, unless the user chose a platform plugin.
void useNativeQtPlatform();

// The backend of this process, chosen on the first call from the session and what its compositor
// offers, then kept.
PlatformKind platform();

std::unique_ptr<CaptureBackend> loadCaptureBackend();
// A badge beside the pointer of the desktop's own kind where a window of ours cannot be one; none
// where it can, or where the compositor offers no such thing.
std::unique_ptr<PointerBadge> loadPointerBadge();
// The hot-key routes worth trying, best first; the last one is taken when none before it is offered.
std::vector<HotKeyRoute> hotKeyRoutes(const SessionFacts& session);
// The route of this process, chosen on the first call, then kept.
HotKeyRoute hotKeyRoute();

std::unique_ptr<HotKeyGrabber> loadHotKeyGrabber();

}  // namespace PlatformLoader
}  // namespace quorvel
