/*
 * Starts a two-second CaptureCountdown and polls its badge widget. The callback must not run while
 * seconds remain, and it must run once with the badge hidden, after which the widget is deleted.
 */
#include "capture/capture_countdown.h"

#include <QApplication>
#include <QPointer>
#include <QTest>

#include <gtest/gtest.h>

#include <vector>

namespace quorvel {
namespace {

// Finds the countdown among the top-level widgets; the QPointer becomes null once the widget is
// deleted.
QPointer<CaptureCountdown> shownCountdown() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* countdown = dynamic_cast<CaptureCountdown*>(widget)) {
            return countdown;
        }
    }
    return nullptr;
}

TEST(CaptureCountdownTest, CountsDownThenCapturesOnceWithTheBadgeOffTheScreen) {
    std::vector<bool> badgeVisibleAtCapture;
    // Looks up the badge again at capture time and records whether it is still visible.
    CaptureCountdown::start(2, [&] { badgeVisibleAtCapture.push_back(shownCountdown()->isVisible()); });
    const QPointer<CaptureCountdown> countdown = shownCountdown();
    ASSERT_NE(countdown, nullptr);
    EXPECT_TRUE(countdown->isVisible());
    EXPECT_EQ(countdown->secondsLeft(), 2);
    QTRY_COMPARE_WITH_TIMEOUT(countdown->secondsLeft(), 1, 30000);
    EXPECT_TRUE(badgeVisibleAtCapture.empty());

    // A null pointer means the countdown deleted itself after firing.
    QTRY_VERIFY_WITH_TIMEOUT(countdown.isNull(), 30000);
    EXPECT_EQ(badgeVisibleAtCapture, std::vector<bool>{false});
}

}  // namespace
}  // namespace quorvel
