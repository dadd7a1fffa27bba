#include "platform/hot_key_manager.h"
#include "platform/x11/x11_key_map.h"

#include <QCoreApplication>

#include <gtest/gtest.h>

#include <memory>
#include <set>
#include <vector>

namespace quorvel {
namespace {

using X11KeyMap::Grab;
using X11KeyMap::KeyboardMapping;

// Keycodes 8 to 14, two columns each: 8 "3", 9 "4", 10 F13, 11 XF86Tools in the second column,
// 12 Super_L, 13 Num_Lock, 14 Print with Sys_Req. Super sits on Mod4 (bit 6), Num_Lock on Mod2 (bit 4).
KeyboardMapping smallKeyboard() {
    KeyboardMapping m;
    m.minKeycode = 8;
    m.keysymsPerKeycode = 2;
    m.keysyms = {0x33, 0x23, 0x34, 0x24, 0xffca, 0, 0x1008ff81 - 1, 0x1008ff81, 0xffeb, 0, 0xff7f, 0, 0xff61, 0xff15};
    m.keycodesPerModifier = 1;
    m.modifierKeycodes = {0, 0, 0, 0, 13, 0, 12, 0};
    return m;
}

TEST(X11KeyMapTest, CombinationsBecomeGrabsWithEveryLockVariant) {
    const KeyboardMapping keyboard = smallKeyboard();
    constexpr std::uint16_t num = 1 << 4, caps = 1 << 1, super = 1 << 6, ctrlShift = (1 << 2) | 1;

    // F13 is every key carrying F13 or XF86Tools, in any column.
    const std::vector<Grab> f13 = X11KeyMap::grabsFor(HotKeyCode::f13, 0, keyboard).value();
    EXPECT_EQ(f13, (std::vector<Grab>{{10, 0}, {10, num}, {10, caps}, {10, num | caps},
                                       {11, 0}, {11, num}, {11, caps}, {11, num | caps}}));
    EXPECT_EQ(X11KeyMap::grabsFor(HotKeyCode::print, 0, keyboard).value(),
              (std::vector<Grab>{{14, 0}, {14, num}, {14, caps}, {14, num | caps}}));

    using namespace HotKeyModifier;
    const std::vector<Grab> four = X11KeyMap::grabsFor(HotKeyCode::digit4, control | shift | command, keyboard).value();
    ASSERT_EQ(four.size(), 4u);
    EXPECT_EQ(four[0], (Grab{9, super | ctrlShift}));
    EXPECT_EQ(four[3], (Grab{9, super | ctrlShift | num | caps}));
    EXPECT_EQ(X11KeyMap::grabsFor(HotKeyCode::digit3, control | shift | command, keyboard).value()[0].keycode, 8);
}

TEST(X11KeyMapTest, WhatHasNoX11FormIsRefusedWhileAMissingKeyIsMerelyEmpty) {
    KeyboardMapping keyboard = smallKeyboard();
    EXPECT_FALSE(X11KeyMap::grabsFor(99, 0, keyboard));                           // unknown key code
    EXPECT_FALSE(X11KeyMap::grabsFor(HotKeyCode::digit4, 0x0800, keyboard));        // option is not used
    keyboard.modifierKeycodes = {0, 0, 0, 0, 0, 0, 0, 0};                           // Super on no modifier
    EXPECT_FALSE(X11KeyMap::grabsFor(HotKeyCode::digit4, HotKeyModifier::command, keyboard));
    // Without Num_Lock on a modifier the variants collapse to plain and CapsLock.
    EXPECT_EQ(X11KeyMap::grabsFor(HotKeyCode::digit4, 0, keyboard)->size(), 2u);
    keyboard.keysyms[4] = keyboard.keysyms[7] = 0;  // no F13 key at all: nothing to grab yet
    EXPECT_EQ(X11KeyMap::grabsFor(HotKeyCode::f13, 0, keyboard), std::vector<Grab>{});
}

// Records grabs, refuses the key codes it is told to, and presses on request.
struct FakeGrabber : HotKeyGrabber {
    struct Log {
        std::vector<std::uint32_t> grabbed;  // identifiers, in order
        std::set<std::uint32_t> refusedKeyCodes;
        bool destroyed = false;
        std::function<void(std::uint32_t)> press;
    };
    explicit FakeGrabber(std::shared_ptr<Log> log) : log(std::move(log)) {}
    ~FakeGrabber() override { log->destroyed = true; }
    bool grab(std::uint32_t keyCode, std::uint32_t, std::uint32_t identifier) override {
        if (log->refusedKeyCodes.contains(keyCode)) {
            return false;
        }
        log->grabbed.push_back(identifier);
        return true;
    }
    void setPressHandler(std::function<void(std::uint32_t)> handler) override { log->press = std::move(handler); }
    std::shared_ptr<Log> log;
};

// Print and F13 are both the Print Screen key; only Print, the key PC keyboards send, decides whether
// the key counts as available.
TEST(HotKeyManagerTest, RegistersInOrderAndRecordsWhetherPrintWasTaken) {
    struct Case {
        std::set<std::uint32_t> refused;
        bool windowCapture;
        bool available;
        std::vector<std::uint32_t> grabbed;
    };
    const Case cases[] = {
        {{}, true, true, {1, 1, 2, 3, 4}},
        {{}, false, true, {1, 1, 2, 3}},
        {{HotKeyCode::f13}, true, true, {1, 2, 3, 4}},
        {{HotKeyCode::print}, false, false, {1, 2, 3}},
        {{HotKeyCode::f13, HotKeyCode::print, HotKeyCode::digit5}, true, false, {2, 3}},
    };
    for (const Case& c : cases) {
        auto log = std::make_shared<FakeGrabber::Log>();
        log->refusedKeyCodes = c.refused;
        {
            HotKeyManager manager(std::make_unique<FakeGrabber>(log));
            EXPECT_TRUE(manager.printScreenAvailable());
            manager.registerAll(c.windowCapture);
            EXPECT_EQ(manager.printScreenAvailable(), c.available) << c.refused.size();
            EXPECT_EQ(manager.registrationCount(), c.grabbed.size());
            EXPECT_EQ(log->grabbed, c.grabbed);
        }
        EXPECT_TRUE(log->destroyed);
    }
}

TEST(HotKeyManagerTest, PressesArriveLaterFromTheEventQueueAndUnknownIdentifiersDoNothing) {
    auto log = std::make_shared<FakeGrabber::Log>();
    HotKeyManager manager(std::make_unique<FakeGrabber>(log));
    std::vector<HotKeyID> received;
    manager.onHotKey = [&](HotKeyID id) { received.push_back(id); };
    manager.registerAll(true);

    for (const std::uint32_t identifier : {0u, 1u, 2u, 3u, 4u, 5u}) {
        log->press(identifier);
    }
    EXPECT_TRUE(received.empty());
    QCoreApplication::processEvents();
    EXPECT_EQ(received,
              (std::vector<HotKeyID>{HotKeyID::regionCapture, HotKeyID::regionCaptureAlt, HotKeyID::fullScreenCapture,
                                     HotKeyID::windowCapture}));
}

TEST(HotKeyManagerTest, APressQueuedBeforeTheManagerIsDestroyedIsDropped) {
    auto log = std::make_shared<FakeGrabber::Log>();
    bool called = false;
    {
        HotKeyManager manager(std::make_unique<FakeGrabber>(log));
        manager.onHotKey = [&](HotKeyID) { called = true; };
        log->press(1);
    }
    QCoreApplication::processEvents();
    EXPECT_FALSE(called);
}

TEST(HotKeyManagerTest, WithoutAnX11ConnectionEveryRegistrationFails) {
    HotKeyManager manager(makeX11HotKeyGrabber());  // the tests run on the offscreen platform
    manager.registerAll(true);
    EXPECT_FALSE(manager.printScreenAvailable());
    EXPECT_EQ(manager.registrationCount(), 0u);
}

}  // namespace
}  // namespace quorvel
