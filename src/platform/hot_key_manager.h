#pragma once

#include "platform/hot_key_grabber.h"
#include "platform/hot_key_id.h"
#include "platform/platform_loader.h"

#include <QObject>

#include <cstddef>
#include <functional>
#include <memory>
#include <vector>

namespace quorvel {

// A combination the desktop let the program have.
struct GrabbedHotKey {
    std::uint32_t keyCode;
    std::uint32_t modifiers;
    HotKeyID id;

    bool operator==(const GrabbedHotKey&) const = default;
};

// The application's global hot keys: the Print Screen key and Control-Shift-Super-4 for a region
// capture, Control-Shift-Super-3 for the display under the pointer, and where windows can be seen,
// Control-Shift-Super-5 for the window under the pointer. The Print Screen key is both Print,
// what a PC keyboard's key sends, and F13, where Mac keyboards put it. Each press reaches `onHotKey`
// later, from the main thread's event queue, never from inside the desktop's event dispatch.
class HotKeyManager {
public:
    explicit HotKeyManager(std::unique_ptr<HotKeyGrabber> grabber = PlatformLoader::loadHotKeyGrabber());
    HotKeyManager(const HotKeyManager&) = delete;
    HotKeyManager& operator=(const HotKeyManager&) = delete;
    ~HotKeyManager();

    std::function<void(HotKeyID)> onHotKey;
    // Where the desktop binds the shortcuts itself: its answer, once the user has confirmed them.
    std::function<void(const DesktopShortcutAnswer&)> onDesktopAnswer;

    // Registers F13, Print and the combinations, in that order, the window's only when `windowCapture`;
    // whether Print was accepted is kept in printScreenAvailable(). Registrations are not retried. A
    // desktop that binds the set itself is asked once all were named.
    void registerAll(bool windowCapture);
    // False when the desktop refused the combination (another application holds it).
    bool registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id);

    // True until Print is refused: desktops that keep the key for their own screenshot tool hold it.
    // F13 alone does not make up for it, since a PC keyboard's Print Screen key never sends F13.
    bool printScreenAvailable() const { return printScreen; }
    // The registrations that were accepted, in order.
    const std::vector<GrabbedHotKey>& grabbedKeys() const { return grabbed; }
    std::size_t registrationCount() const { return grabbed.size(); }

    // Where the desktop's answer said it has settings of its own for the shortcuts: opens them.
    void openShortcutSettings() { grabber->openShortcutSettings(); }

private:
    void pressed(std::uint32_t identifier);

    std::unique_ptr<HotKeyGrabber> grabber;
    // Queued presses are bound to it, so none arrives after the manager is gone.
    QObject queue;
    bool printScreen = true;
    std::vector<GrabbedHotKey> grabbed;
};

}  // namespace quorvel
