#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

namespace quorvel {

// What a desktop that binds shortcuts itself settled on: for each identifier it bound, the trigger as
// it shows it to the user (empty when the user left it unassigned). None when it refused.
using DesktopShortcutAnswer = std::optional<std::map<std::uint32_t, std::string>>;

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
    // Called on the main thread when such a desktop has answered.
    virtual void setAnswerHandler(std::function<void(const DesktopShortcutAnswer&)>) {}
};

// Passive key grabs on the X11 root window through the application's own connection. Without an X11
// connection every grab fails.
std::unique_ptr<HotKeyGrabber> makeX11HotKeyGrabber();

}  // namespace quorvel
