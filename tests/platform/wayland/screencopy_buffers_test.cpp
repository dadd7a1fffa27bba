/*
 * Checks the pool of screencopy buffers on sway's first output. The test paints the background a
 * solid colour through swaymsg and copies frames until one shows it. It then checks that a frame
 * still held keeps its own memory and pixels, while a released frame's memory goes to the next
 * copy.
 */
#include "platform/wayland/screencopy_buffers.h"
#include "platform/wayland/screencopy_frame.h"
#include "platform/wayland/wayland_outputs.h"
#include "../../support/skip_or_fail_on_ci.h"

#include <QColor>

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>
#include <string>

namespace quorvel {
namespace {

// Inside run-in-sway-session: frames of its first output, whose background the test sets through swaymsg.
class ScreencopyBuffersTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection = WaylandOutputs::connect();
        // Skips, or fails on CI, unless there is screencopy, at least one output and a sway
        // session (SWAYSOCK set), since every step below needs all three.
        if (connection == nullptr || connection->screencopy() == nullptr || connection->outputs().empty() ||
            std::getenv("SWAYSOCK") == nullptr) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("no sway with wlr-screencopy here");
        }
    }

    // The first frame whose background has `colour`, the frames before it let go.
    std::optional<QImage> frameShowing(const std::string& colour) {
        const std::string command = "swaymsg -q output '" + connection->outputs().front()->name + "' bg '" + colour +
                                    "' solid_color";
        if (std::system(command.c_str()) != 0) {
            return std::nullopt;
        }
        // Polls for up to 30 seconds, because frames copied just after the swaymsg call may still
        // show the old colour.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            std::optional<QImage> frame = copyOutputFrame(*connection, buffers, connection->outputs().front()->output);
            // Away from the corner where the pointer is drawn.
            if (frame && frame->pixelColor(frame->width() * 3 / 4, frame->height() * 3 / 4) ==
                             QColor(QString::fromStdString(colour))) {
                return frame;
            }
        }
        return std::nullopt;
    }

    std::unique_ptr<WaylandOutputs> connection;
    ScreencopyBuffers buffers;
};

TEST_F(ScreencopyBuffersTest, AHeldFrameKeepsItsPixelsAndALetGoFrameLendsItsMemory) {
    // red stays held while blue is fetched, so its buffer cannot be lent out again and the two
    // images must lie at different addresses.
    const std::optional<QImage> red = frameShowing("#ff0000");
    ASSERT_TRUE(red);
    std::optional<QImage> blue = frameShowing("#0000ff");
    ASSERT_TRUE(blue);
    EXPECT_EQ(red->pixelColor(red->width() * 3 / 4, red->height() * 3 / 4), QColor(Qt::red));
    EXPECT_NE(red->constBits(), blue->constBits());

    const uchar* memory = blue->constBits();
    // Dropping blue lets the next copy take its memory. The test expects that very address back,
    // still showing blue because the background was not changed.
    blue.reset();
    const std::optional<QImage> again = copyOutputFrame(*connection, buffers, connection->outputs().front()->output);
    ASSERT_TRUE(again);
    EXPECT_EQ(again->constBits(), memory);
    EXPECT_EQ(again->pixelColor(again->width() * 3 / 4, again->height() * 3 / 4), QColor(Qt::blue));

    // Frames still shown survive the pool's letting go of the rest.
    buffers.releaseUnused();
    EXPECT_EQ(red->pixelColor(red->width() * 3 / 4, red->height() * 3 / 4), QColor(Qt::red));
}

}  // namespace
}  // namespace quorvel
