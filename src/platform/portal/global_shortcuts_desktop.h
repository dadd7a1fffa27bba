#pragma once

#include "platform/capture_shortcuts.h"
#include "platform/hot_key_grabber.h"

#include <QString>

#include <cstdint>
#include <map>
#include <string>

namespace quorvel {

// What the GlobalShortcuts portal leaves to the desktop behind it: the trigger its key matching answers
// to, what it really made of the shortcuts, and its own settings for them. This one takes the portal at
// its word: the preferred trigger as the interface writes keys, the portal's description of each
// binding, and no settings.
class GlobalShortcutsDesktop {
public:
    virtual ~GlobalShortcutsDesktop() = default;

    virtual std::string preferredTrigger(const CaptureShortcut& shortcut);
    // The portal bound the shortcuts of the session at `sessionHandle`; `described` holds, by identifier,
    // the portal's description of each one's trigger (empty for none).
    virtual DesktopShortcuts settle(const QString& sessionHandle,
                                    const std::map<std::uint32_t, std::string>& described);
    virtual void openSettings() {}
};

}  // namespace quorvel
