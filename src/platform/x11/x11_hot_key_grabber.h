#pragma once

#include "platform/hot_key_grabber.h"
#include "platform/x11/x11_key_map.h"

#include <QAbstractNativeEventFilter>

#include <xcb/xcb.h>

#include <vector>

namespace quorvel {

// Passive grabs on the root window. A grab the server answers with BadAccess is held by another
// client; the combination is then refused as a whole. Presses arrive through the application's native
// event filter; after a keyboard-mapping change every accepted combination is grabbed again.
class X11HotKeyGrabber : public HotKeyGrabber, public QAbstractNativeEventFilter {
public:
    // A null connection makes every grab fail.
    explicit X11HotKeyGrabber(xcb_connection_t* connection);
    ~X11HotKeyGrabber() override;

    bool grab(std::uint32_t keyCode, std::uint32_t modifiers, std::uint32_t identifier) override;
    void setPressHandler(std::function<void(std::uint32_t identifier)> handler) override;

    bool nativeEventFilter(const QByteArray& eventType, void* message, qintptr* result) override;

    // What is grabbed now, for every accepted combination.
    std::vector<X11KeyMap::Grab> grabs() const;

private:
    struct Combination {
        std::uint32_t keyCode;
        std::uint32_t modifiers;
        std::uint32_t identifier;
        std::vector<X11KeyMap::Grab> grabs;
    };

    X11KeyMap::KeyboardMapping readMapping() const;
    // Grabs all of `wanted`; on any refusal releases what it took and returns false.
    bool grabAll(const std::vector<X11KeyMap::Grab>& wanted);
    void release(const std::vector<X11KeyMap::Grab>& grabs);
    void mappingChanged();

    xcb_connection_t* connection;
    xcb_window_t root = XCB_WINDOW_NONE;
    std::uint8_t xkbFirstEvent = 0;
    std::vector<Combination> combinations;
    std::function<void(std::uint32_t)> onPress;
};

}  // namespace quorvel
