/*
 * Registers the program's global hot keys through a HotKeyGrabber and turns the grabber's
 * callbacks into `onHotKey` and `onDesktopAnswer` calls. The grabber reports presses by raw
 * identifier; `pressed` maps each one to a HotKeyID and posts the call to the main thread's queue.
 * `registerAll` must run after construction, and `grabsRequested` is called only after every grab
 * has been asked for.
 */
#include "platform/hot_key_manager.h"

#include <QMetaObject>

namespace quorvel {

HotKeyManager::HotKeyManager(std::unique_ptr<HotKeyGrabber> grabber) : grabber(std::move(grabber)) {
    // Both handlers capture `this`; the destructor resets the grabber first, so no handler runs on
    // a destroyed manager.
    this->grabber->setPressHandler([this](std::uint32_t identifier) { pressed(identifier); });
    this->grabber->setAnswerHandler([this](const DesktopShortcutAnswer& answer) {
        if (onDesktopAnswer) {
            onDesktopAnswer(answer);
        }
    });
}

HotKeyManager::~HotKeyManager() {
    grabber.reset();
    onHotKey = nullptr;
    onDesktopAnswer = nullptr;
}

void HotKeyManager::registerAll(bool windowCapture) {
    using namespace HotKeyModifier;
    registerHotKey(HotKeyCode::f13, 0, HotKeyID::regionCapture);
    // Only Print's result is kept; F13's is not, since a refused F13 leaves a PC keyboard's key
    // working.
    printScreen = registerHotKey(HotKeyCode::print, 0, HotKeyID::regionCapture);
    registerHotKey(HotKeyCode::digit4, control | shift | command, HotKeyID::regionCaptureAlt);
    registerHotKey(HotKeyCode::digit3, control | shift | command, HotKeyID::fullScreenCapture);
    if (windowCapture) {
        registerHotKey(HotKeyCode::digit5, control | shift | command, HotKeyID::windowCapture);
    }
    grabber->grabsRequested();
}

bool HotKeyManager::registerHotKey(std::uint32_t keyCode, std::uint32_t modifiers, HotKeyID id) {
    if (!grabber->grab(keyCode, modifiers, static_cast<std::uint32_t>(id))) {
        return false;
    }
    // Only accepted grabs are recorded, so `grabbedKeys` never lists a key the desktop refused.
    grabbed.push_back({keyCode, modifiers, id});
    return true;
}

void HotKeyManager::pressed(std::uint32_t identifier) {
    const std::optional<HotKeyID> id = hotKeyIDFromRaw(identifier);
    if (!id) {
        return;
    }
    // The owner starts captures, which open windows; that must not happen inside event dispatch.
    QMetaObject::invokeMethod(
        &queue,
        [this, id = *id] {
            // Checked at delivery time, since `onHotKey` may have been set or cleared after the
            // press was queued.
            if (onHotKey) {
                onHotKey(id);
            }
        },
        Qt::QueuedConnection);
}

}  // namespace quorvel
