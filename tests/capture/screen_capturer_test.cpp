/*
 * Tests ScreenCapturer's static functions against the fake backend installed in SetUp.
 * captureAllDisplays and captureDisplay return a variant that holds either the shots or a
 * ScreenCaptureError. The tests cover pixel sizes, which displays are skipped, which display a
 * point selects, how failures map to errors, and the text of the permission alert.
 */
#include "capture/screen_capturer.h"

#include "fake_capture_backend.h"
#include "platform/x11/x11_capture_backend.h"
#include "ui/modal_alert.h"

#include <gtest/gtest.h>

#include <memory>

namespace quorvel {
namespace {

class ScreenCapturerTest : public ::testing::Test {
protected:
    void SetUp() override { ScreenCapturer::setBackend(backend); }
    void TearDown() override {
        ScreenCapturer::setBackend(nullptr);
        ModalAlert::setRunner(nullptr);
    }

    std::shared_ptr<FakeCaptureBackend> backend = std::make_shared<FakeCaptureBackend>();
};

// On an error it records a failure but returns an empty list, so the caller's own size assertion
// stops the test.
std::vector<DisplayShot> shotsOf(CaptureOutcome<std::vector<DisplayShot>> outcome) {
    EXPECT_TRUE(std::holds_alternative<std::vector<DisplayShot>>(outcome));
    return std::holds_alternative<std::vector<DisplayShot>>(outcome) ? std::get<0>(std::move(outcome))
                                                                     : std::vector<DisplayShot>{};
}

// 101 × 1.5 = 151.5 truncates to 151 and 80 × 1.5 = 120; 640 × 2 = 1280.
TEST_F(ScreenCapturerTest, CapturesEveryDisplayAtPointsTimesScaleTruncated) {
    backend->displays = {{7, {0, 0, 101, 80}, 1.5, Qt::red}, {3, {101, 0, 640, 480}, 2, Qt::blue}};
    const auto shots = shotsOf(ScreenCapturer::captureAllDisplays());
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].displayID, 7u);
    EXPECT_EQ(shots[0].image.size(), QSize(151, 120));
    EXPECT_EQ(shots[0].frame, (Rect{0, 0, 101, 80}));
    EXPECT_EQ(shots[0].scale, 1.5);
    EXPECT_EQ(shots[1].displayID, 3u);
    EXPECT_EQ(shots[1].image.size(), QSize(1280, 960));
    // Our own windows (a toast, say) are hidden for every grab.
    ASSERT_EQ(backend->requests.size(), 2u);
    for (const ScreenshotRequest& request : backend->requests) {
        EXPECT_TRUE(request.hidesOwnWindows);
    }
}

// Each case is checked through both captureAllDisplays and captureDisplay. A refused content
// request maps to noPermission, while no displays, no matching screen, or every screenshot failing
// maps to noDisplays.
TEST_F(ScreenCapturerTest, Failures) {
    struct Case {
        const char* name;
        std::vector<FakeCaptureBackend::Display> displays;
        bool refuses;
        ScreenCaptureError expected;
    };
    const std::vector<Case> cases{
        {"a refused content request, whatever its cause", {{1, {0, 0, 10, 10}, 1, Qt::red}}, true,
         ScreenCaptureError::noPermission},
        {"no displays", {}, false, ScreenCaptureError::noDisplays},
        {"the only display matches no screen", {{1, {0, 0, 10, 10}, 1, Qt::red, false, false}}, false,
         ScreenCaptureError::noDisplays},
        {"every screenshot fails", {{1, {0, 0, 10, 10}, 1, Qt::red, true}}, false, ScreenCaptureError::noDisplays},
    };
    for (const Case& c : cases) {
        backend->displays = c.displays;
        backend->refuses = c.refuses;
        const auto outcome = ScreenCapturer::captureAllDisplays();
        ASSERT_TRUE(std::holds_alternative<ScreenCaptureError>(outcome)) << c.name;
        EXPECT_EQ(std::get<ScreenCaptureError>(outcome), c.expected) << c.name;
        const auto single = ScreenCapturer::captureDisplay({0, 0});
        ASSERT_TRUE(std::holds_alternative<ScreenCaptureError>(single)) << c.name;
        EXPECT_EQ(std::get<ScreenCaptureError>(single), c.expected) << c.name;
    }
    EXPECT_EQ(errorDescription(ScreenCaptureError::noPermission),
              "Quorvel has no access to the screen in this session.");
    EXPECT_EQ(errorDescription(ScreenCaptureError::noDisplays), "No displays were available to capture.");
}

TEST_F(ScreenCapturerTest, SkipsADisplayThatFailsOrHasNoScreen) {
    // Display 1's screenshot fails and display 2 has no screen, so only display 3 yields a shot.
    backend->displays = {{1, {0, 0, 10, 10}, 1, Qt::red, true},
                         {2, {10, 0, 10, 10}, 1, Qt::green, false, false},
                         {3, {20, 0, 10, 10}, 1, Qt::blue}};
    const auto shots = shotsOf(ScreenCapturer::captureAllDisplays());
    ASSERT_EQ(shots.size(), 1u);
    EXPECT_EQ(shots[0].displayID, 3u);
}

TEST_F(ScreenCapturerTest, CaptureDisplayPicksTheFrameUnderThePointOrTheFirst) {
    backend->displays = {{1, {0, 0, 1000, 800}, 1, Qt::red}, {2, {1000, 0, 1000, 800}, 2, Qt::blue}};
    const auto pick = [](Point point) {
        auto outcome = ScreenCapturer::captureDisplay(point);
        return std::holds_alternative<DisplayShot>(outcome) ? std::get<DisplayShot>(outcome).displayID : 0u;
    };
    // A frame includes its left edge and excludes its right edge, so x 1000 belongs to display 2
    // and x 999 to display 1; a point outside every frame falls back to the first display.
    EXPECT_EQ(pick({1000, 5}), 2u);
    EXPECT_EQ(pick({999, 5}), 1u);
    EXPECT_EQ(pick({5000, 5000}), 1u);
    // Every display was captured each time.
    EXPECT_EQ(backend->requests.size(), 6u);
}

TEST_F(ScreenCapturerTest, WithoutAnX11ConnectionTheRequestIsRefused) {
    // The tests run on Qt's offscreen platform: the real backend has no X server to ask.
    ScreenCapturer::setBackend(makeX11CaptureBackend());
    const auto outcome = ScreenCapturer::captureAllDisplays();
    ASSERT_TRUE(std::holds_alternative<ScreenCaptureError>(outcome));
    EXPECT_EQ(std::get<ScreenCaptureError>(outcome), ScreenCaptureError::noPermission);
}

// The default refusal, noScreenAccess, gives the X11 advice; the two portal refusals give portal
// advice and do not mention X11.
TEST_F(ScreenCapturerTest, PermissionAlertTextsAndButtons) {
    std::vector<ModalAlert::Alert> shown;
    ModalAlert::setRunner([&](const ModalAlert::Alert& alert) {
        shown.push_back(alert);
        return 2;
    });
    ScreenCapturer::presentPermissionAlert();
    ASSERT_EQ(shown.size(), 1u);
    // The Linux truth: no permission to grant, a session to choose; one button, no Mac settings.
    EXPECT_EQ(shown[0].message, "Screen Capture Not Available");
    EXPECT_TRUE(shown[0].informative.startsWith("Quorvel can't capture the screen yet.\n\n"));
    EXPECT_TRUE(shown[0].informative.contains("X11 session"));
    EXPECT_FALSE(shown[0].informative.contains("System Settings"));
    EXPECT_EQ(shown[0].buttons, QStringList({"OK"}));

    // Through the screenshot portal: what to install when none answers, what to allow when it said no.
    for (const auto& [refusal, advice] : {std::pair{CaptureRefusal::portalMissing, "Install the package xdg-desktop-portal"},
                                          std::pair{CaptureRefusal::portalRefused, "choose Allow"}}) {
        backend->refusal = refusal;
        shown.clear();
        ScreenCapturer::presentPermissionAlert();
        ASSERT_EQ(shown.size(), 1u);
        EXPECT_TRUE(shown[0].informative.startsWith("Quorvel can't capture the screen yet.\n\n"));
        EXPECT_TRUE(shown[0].informative.contains(advice)) << shown[0].informative.toStdString();
        EXPECT_FALSE(shown[0].informative.contains("X11"));
    }
}

}  // namespace
}  // namespace quorvel
