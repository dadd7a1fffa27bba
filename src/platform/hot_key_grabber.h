#pragma once

#include <cstdint>
#include <functional>
#include <memory>

namespace quorvel {

// The desktop's side of global hot keys. Destroying a grabber releases exactly what it grabbed.
class HotKeyGrabber {
public:
    virtual ~HotKeyGrabber() = default;

    // Takes the combination of a virtual key code and a modifier mask (hot_key_id.h) for the whole
    // desktop; presses then report `identifier`. False when it is refused or impossible.
    virtual bool grab(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t identifier) = 0;

    // Called on the main thread, from the desktop's event dispatch, for every press of a grabbed key.
    virtual void setPressHandler(std::function<void(std::uint32_t identifier)> handler) = 0;
};

// Passive key grabs on the X11 root window through the application's own connection. Without an X11
// connection every grab fails.
std::unique_ptr<HotKeyGrabber> makeX11HotKeyGrabber();

}  // namespace quorvel
