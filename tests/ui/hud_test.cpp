/*
 * Tests the toast HUD: where it sits relative to an anchor or the pointer, that it takes neither
 * input nor focus, and how it fades and goes away. The fixture replaces HUD's scheduler with one
 * that only queues each delayed step, so tests run steps by hand and check their delays; TearDown
 * drains the queue before resetting the scheduler.
 */
#include "ui/hud.h"

#include <QCursor>
#include <QGuiApplication>
#include <QLabel>
#include <QPointer>
#include <QScreen>
#include <QWidget>

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace quorvel {
namespace {

using namespace std::chrono_literals;

// Holds the toast's scheduled steps until the test runs them.
class HUDTest : public ::testing::Test {
protected:
    struct Step {
        std::chrono::milliseconds delay;
        std::function<void()> run;
    };

    void SetUp() override {
        // Steps are queued and never timed, so nothing happens until runNext is called.
        HUD::setScheduler([this](std::chrono::milliseconds delay, std::function<void()> step) {
            pending.push_back({delay, std::move(step)});
        });
    }
    void TearDown() override {
        // Remaining steps run before the scheduler is reset, so each test's toasts finish within
        // the test.
        runAll();
        HUD::setScheduler(nullptr);
    }

    // Runs the oldest pending step and returns its delay.
    std::chrono::milliseconds runNext() {
        // The front entry runs first: steps run in the order HUD scheduled them, not in order of
        // delay.
        Step step = std::move(pending.front());
        pending.erase(pending.begin());
        step.run();
        return step.delay;
    }
    void runAll() {
        while (!pending.empty()) {
            runNext();
        }
    }

    // Where a toast for `toast` must lie, in Qt's coordinates, for an anchor given in global ones.
    static QRect expectedFrame(const QWidget& toast, QPointF anchor) {
        const QLabel* label = toast.findChild<QLabel*>();
        // The toast pads its label by 16 on the left and right and by 8 above and below.
        const int width = label->width() + 32;
        const int height = label->height() + 16;
        // Anchors count y up from the primary screen's bottom, while Qt counts down from its top;
        // for example, on a 1080-high screen an anchor at y 100 with a 20-high toast puts the top
        // at 1080 − (100 + 24 + 20) = 936.
        const int primaryBottom = QGuiApplication::primaryScreen()->geometry().bottom() + 1;
        return {static_cast<int>(std::lround(anchor.x() - width * 0.5)),
                static_cast<int>(std::lround(primaryBottom - (anchor.y() + 24 + height))), width, height};
    }

    std::vector<Step> pending;
};

TEST_F(HUDTest, SitsCentredTwentyFourPointsAboveItsAnchorAndLetsClicksThrough) {
    HUD::show("Copied to clipboard", Point{400, 100});
    QWidget* toast = HUD::window();
    ASSERT_NE(toast, nullptr);
    EXPECT_TRUE(toast->isVisible());
    EXPECT_EQ(toast->geometry(), expectedFrame(*toast, {400, 100}));
    EXPECT_EQ(toast->findChild<QLabel*>()->pos(), QPoint(16, 8));
    EXPECT_EQ(toast->findChild<QLabel*>()->font().pixelSize(), 13);
    EXPECT_TRUE(toast->windowFlags().testFlag(Qt::WindowTransparentForInput));
    EXPECT_TRUE(toast->testAttribute(Qt::WA_ShowWithoutActivating));
}

TEST_F(HUDTest, WithoutAnAnchorSitsAboveThePointerEvenPastTheScreenEdge) {
    QCursor::setPos(5, 3);  // near the top-left corner: the toast is not moved back on screen
    HUD::show("Saved shot.png");
    QWidget* toast = HUD::window();
    const int primaryBottom = QGuiApplication::primaryScreen()->geometry().bottom() + 1;
    // The pointer at Qt y 3 becomes anchor y primaryBottom − 3, so the toast's top lands at 3 − 24
    // − height, above the screen.
    EXPECT_EQ(toast->geometry(), expectedFrame(*toast, {5.0, static_cast<double>(primaryBottom - 3)}));
    EXPECT_LT(toast->geometry().top(), 0);
}

TEST_F(HUDTest, FadesAfterItsVisibleTimeAndThenLetsGo) {
    HUD::show("Copied to clipboard", Point{100, 100});
    QPointer<QWidget> toast = HUD::window();
    // The first step, after 1600 ms, starts the fade; the toast stays shown and current. The
    // second, after 350 ms, hides it and clears it.
    EXPECT_EQ(runNext(), 1600ms);
    EXPECT_TRUE(toast->isVisible());  // fading
    EXPECT_EQ(HUD::window(), toast);
    EXPECT_EQ(runNext(), 350ms);
    EXPECT_FALSE(toast->isVisible());
    EXPECT_EQ(HUD::window(), nullptr);
}

TEST_F(HUDTest, ANewToastHidesTheOldOneWhoseScheduleNoLongerTouchesTheCurrent) {
    HUD::show("first", Point{100, 100});
    QPointer<QWidget> first = HUD::window();
    HUD::show("second", Point{100, 100});
    QPointer<QWidget> second = HUD::window();
    EXPECT_FALSE(first->isVisible());
    EXPECT_TRUE(second->isVisible());

    runNext();  // the first toast's fade
    runNext();  // the second toast's fade
    runNext();  // the first toast's end
    // The first toast's end leaves the current toast alone because it no longer is the one shown.
    EXPECT_EQ(HUD::window(), second);
    EXPECT_TRUE(second->isVisible());
    runNext();  // the second toast's end
    EXPECT_EQ(HUD::window(), nullptr);
}

}  // namespace
}  // namespace quorvel
