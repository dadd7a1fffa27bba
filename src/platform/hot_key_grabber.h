#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quorvel {

// One shortcut as a desktop that binds shortcuts itself settled it.
struct DesktopShortcut {
    // The key as the user is shown it: the one that works, or, when none does, the one asked for (empty
    // when the user left the shortcut unassigned).
    std::string trigger;
    // Whether a press of `trigger` reaches the program.
    bool active = true;
    // The program that holds the key instead, when the desktop says so.
    std::string heldBy;

    bool operator==(const DesktopShortcut&) const = default;
};

// What such a desktop settled on.
struct DesktopShortcuts {
    // By identifier, each shortcut it bound.
    std::map<std::uint32_t, DesktopShortcut> bound;
    // Whether the desktop has settings of its own for them, which HotKeyGrabber::openShortcutSettings opens.
    bool settingsOpenable = false;

    bool operator==(const DesktopShortcuts&) const = default;
};

// None when the desktop refused.
using DesktopShortcutAnswer = std::optional<DesktopShortcuts>;

// The desktop's side of global hot keys. Destroying a grabber releases exactly what it grabbed.
class HotKeyGrabber {
public:
    virtual ~HotKeyGrabber() = default;

    // Takes the combination of a virtual key code and a modifier mask (hot_key_id.h) for the whole
    // desktop; presses then report `identifier`. False when it is refused or impossible.
    virtual bool grab(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t identifier) = 0;

    // Called on the main thread, from the desktop's event dispatch, for every press of a grabbed key.
    virtual void setPressHandler(std::function<void(std::uint32_t identifier)> handler) = 0;

    // Every grab has been asked for. A desktop that binds shortcuts as one set, and answers later
    // (once the user has confirmed them), is asked now; a grab there only says the key was requested.
    virtual void grabsRequested() {}
    // Called on the main thread when such a desktop has answered, and again whenever the user changes
    // the shortcuts in the desktop's settings.
    virtual void setAnswerHandler(std::function<void(const DesktopShortcutAnswer&)>) {}
    // Opens the desktop's own settings of global shortcuts, where its answer said it has them.
    virtual void openShortcutSettings() {}
};

// Passive key grabs on the X11 root window through the application's own connection. Without an X11
// connection every grab fails.
std::unique_ptr<HotKeyGrabber> makeX11HotKeyGrabber();

}  // namespace quorvel
