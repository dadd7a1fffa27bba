// Hot keys against a real X server: run inside scripts/run-in-x11-session, which provides the display.
#include "platform/hot_key_manager.h"
#include "platform/x11/x11_hot_key_grabber.h"
#include "support/skip_or_fail_on_ci.h"
#include "support/x11_other_client.h"

#include <QGuiApplication>
#include <QProcess>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Keycodes the other client puts F13 on: the first from SetUp, the second for the keymap change.
constexpr const auto& spareKeycodes = X11OtherClient::spareKeycodes;

void press(const std::string& keys) {
    // xdotool takes a key name, a combination such as ctrl+shift+super+4, or a bare keycode
    // number, which is how F13 is pressed on its spare keycode.
    ASSERT_EQ(QProcess::execute("xdotool", {"key", QString::fromStdString(keys)}), 0) << keys;
}

class HotKeyGrabTest : public ::testing::Test {
protected:
    void SetUp() override {
        if (QGuiApplication::platformName() != "xcb") {
            QUORVEL_SKIP_OR_FAIL_ON_CI("needs an X11 display");
        }
        other = std::make_unique<X11OtherClient>();
        // F13 is mapped before any manager exists, so the grabber finds it on that keycode when it
        // registers.
        other->putF13On(spareKeycodes[0]);
    }

    std::unique_ptr<HotKeyManager> makeManager() {
        auto grabber = makeX11HotKeyGrabber();
        // Keeps a raw pointer to the grabber before ownership moves into the manager, so it is
        // valid only while that manager lives.
        x11 = static_cast<X11HotKeyGrabber*>(grabber.get());
        auto manager = std::make_unique<HotKeyManager>(std::move(grabber));
        manager->onHotKey = [this](HotKeyID id) { received.push_back(id); };
        manager->registerAll(true);
        return manager;
    }

    // Presses `keys` and waits for the one identifier it must deliver.
    void expectPress(const std::string& keys, HotKeyID expected) {
        // Clearing first keeps earlier deliveries out. The exact vector comparison then fails on a
        // duplicate or a wrong identifier, and a missing one fails the five-second wait.
        received.clear();
        press(keys);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !received.empty(); }, 5000)) << keys;
        EXPECT_EQ(received, std::vector<HotKeyID>{expected}) << keys;
    }

    std::unique_ptr<X11OtherClient> other;
    X11HotKeyGrabber* x11 = nullptr;
    std::vector<HotKeyID> received;
};

TEST_F(HotKeyGrabTest, EachCombinationDeliversItsIdentifierWithAndWithoutNumLock) {
    const auto manager = makeManager();
    EXPECT_TRUE(manager->printScreenAvailable());
    // Five grabs: F13, Print and the three ctrl+shift+super combinations.
    EXPECT_EQ(manager->registrationCount(), 5u);
    for (int numLock = 0; numLock < 2; ++numLock) {
        expectPress(std::to_string(spareKeycodes[0]), HotKeyID::regionCapture);
        expectPress("Print", HotKeyID::regionCapture);
        expectPress("ctrl+shift+super+4", HotKeyID::regionCaptureAlt);
        expectPress("ctrl+shift+super+3", HotKeyID::fullScreenCapture);
        expectPress("ctrl+shift+super+5", HotKeyID::windowCapture);
        // Num_Lock is pressed once per pass, so the second pass runs with NumLock toggled, and the
        // loop leaves it as it found it.
        press("Num_Lock");
    }
}

// The desktop's screenshot tool holding Print makes the Print Screen key taken; F13 still works.
TEST_F(HotKeyGrabTest, AKeyHeldByAnotherClientIsRefusedAndTheOthersStillWork) {
    {
        // F13's keycode is already grabbed by the other client, so that registration is refused,
        // leaving four, while Print stays available.
        ASSERT_TRUE(other->grab(spareKeycodes[0]));
        const auto manager = makeManager();
        EXPECT_TRUE(manager->printScreenAvailable());
        EXPECT_EQ(manager->registrationCount(), 4u);
        expectPress("Print", HotKeyID::regionCapture);
        expectPress("ctrl+shift+super+4", HotKeyID::regionCaptureAlt);
    }
    other = std::make_unique<X11OtherClient>();  // lets F13 go
    // Now Print is taken, with no modifiers. The manager must report Print Screen unavailable, and
    // F13 alone delivers region capture.
    ASSERT_TRUE(other->grab(X11OtherClient::printKeycode, 0));
    const auto manager = makeManager();
    EXPECT_FALSE(manager->printScreenAvailable());
    EXPECT_EQ(manager->registrationCount(), 4u);
    expectPress(std::to_string(spareKeycodes[0]), HotKeyID::regionCapture);
}

TEST_F(HotKeyGrabTest, AKeymapChangeMovesTheGrabsAndDestructionReleasesThem) {
    {
        const auto manager = makeManager();
        other->putF13On(spareKeycodes[1]);
        // The grabs follow the keymap change only once the grabber sees it, so the test waits
        // until one sits on the new keycode before pressing it.
        ASSERT_TRUE(QTest::qWaitFor([&] {
            for (const X11KeyMap::Grab& g : x11->grabs()) {
                if (g.keycode == spareKeycodes[1]) {
                    return true;
                }
            }
            return false;
        }, 5000));
        expectPress(std::to_string(spareKeycodes[1]), HotKeyID::regionCapture);
    }
    // Released: another client may take F13 now.
    EXPECT_TRUE(other->grab(spareKeycodes[1]));
}

}  // namespace
}  // namespace quorvel
