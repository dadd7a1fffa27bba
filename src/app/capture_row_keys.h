#pragma once

#include "platform/hot_key_grabber.h"
#include "platform/hot_key_manager.h"
#include "platform/platform_loader.h"

#include <string>
#include <vector>

namespace quorvel {

// What the session has settled about the program's hot keys so far.
struct SessionHotKeys {
    HotKeyRoute route = HotKeyRoute::none;
    // Where the program grabs keys itself: the grabs the desktop accepted.
    std::vector<GrabbedHotKey> grabbed;
    // Where the desktop binds them: what it settled; none before it answered and when it refused.
    DesktopShortcutAnswer desktopAnswer;
    // On GNOME: whether the capture shortcuts are among the user's custom keyboard shortcuts.
    bool gnomeShortcutsAdded = false;
};

// The key that starts each capture in the session, as people write it ("Ctrl+Shift+Super+3"); empty
// where the session gives none. The tray's capture rows show them.
struct CaptureRowKeys {
    std::string region;
    std::string fullScreen;
    std::string window;

    bool operator==(const CaptureRowKeys&) const = default;
};

// A capture with two keys shows the Print Screen key while the program has it.
CaptureRowKeys captureRowKeys(const SessionHotKeys& session);

}  // namespace quorvel
