/*
 * Tests AppActivation's global policy against fake sources. The fixture hands it lambdas that read
 * its own two flags, so each case decides what considerAccessory sees. considerAccessory lowers
 * the policy to accessory only when no editor is open and the date-shift window is hidden, and
 * never raises it. TearDown clears the sources, which capture this, and restores the regular
 * policy so that later tests start clean.
 */
#include "platform/app_activation.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

class AppActivationTest : public ::testing::Test {
protected:
    void SetUp() override {
        AppActivation::setOpenEditorsSource([this] { return editorsOpen; });
        AppActivation::setDateShiftWindowSource([this] { return dateShiftVisible; });
        AppActivation::setPolicy(ActivationPolicy::regular);
    }
    void TearDown() override {
        AppActivation::setOpenEditorsSource(nullptr);
        AppActivation::setDateShiftWindowSource(nullptr);
        AppActivation::setPolicy(ActivationPolicy::regular);
    }

    bool editorsOpen = false;
    bool dateShiftVisible = false;
};

TEST_F(AppActivationTest, StaysRegularWhileAnEditorOrTheDateShiftWindowRemains) {
    struct Case {
        bool editorsOpen;
        bool dateShiftVisible;
        ActivationPolicy expected;
    };
    const Case cases[] = {
        {true, false, ActivationPolicy::regular},
        {false, true, ActivationPolicy::regular},
        {true, true, ActivationPolicy::regular},
        {false, false, ActivationPolicy::accessory},
    };
    for (const Case& c : cases) {
        // Reset each time, since a case that became accessory would otherwise carry over into the
        // next.
        AppActivation::setPolicy(ActivationPolicy::regular);
        editorsOpen = c.editorsOpen;
        dateShiftVisible = c.dateShiftVisible;
        AppActivation::considerAccessory();
        EXPECT_EQ(AppActivation::policy(), c.expected) << c.editorsOpen << c.dateShiftVisible;
    }
}

TEST_F(AppActivationTest, NeverMakesTheApplicationRegular) {
    AppActivation::setPolicy(ActivationPolicy::accessory);
    editorsOpen = true;
    AppActivation::considerAccessory();
    EXPECT_EQ(AppActivation::policy(), ActivationPolicy::accessory);
}

}  // namespace
}  // namespace quorvel
