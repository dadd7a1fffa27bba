#include "platform/wayland/layer_shell_badge.h"
#include "platform/wayland/screencopy_buffers.h"
#include "platform/wayland/screencopy_frame.h"
#include "platform/wayland/wayland_outputs.h"
#include "../../support/skip_or_fail_on_ci.h"

#include "wlr-virtual-pointer-unstable-v1-client-protocol.h"

#include <QColor>

#include <gtest/gtest.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>

namespace quorvel {
namespace {

std::string commandOutput(const char* command) {
    std::string output;
    std::unique_ptr<FILE, decltype(&pclose)> pipe(popen(command, "r"), &pclose);
    std::array<char, 4096> chunk{};
    while (pipe && std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) {
        output += chunk.data();
    }
    return output;
}

// A pointer device on a connection of its own: the headless session has none, and a seat that never
// had one has no pointer to tell about.
class VirtualPointer {
public:
    VirtualPointer() : display(wl_display_connect(nullptr)) {
        if (display == nullptr) {
            return;
        }
        wl_registry* registry = wl_display_get_registry(display);
        static const wl_registry_listener listener{
            [](void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
                if (std::strcmp(interface, zwlr_virtual_pointer_manager_v1_interface.name) == 0) {
                    *static_cast<zwlr_virtual_pointer_manager_v1**>(data) =
                        static_cast<zwlr_virtual_pointer_manager_v1*>(
                            wl_registry_bind(registry, name, &zwlr_virtual_pointer_manager_v1_interface, 1));
                }
            },
            [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry, &listener, &manager);
        wl_display_roundtrip(display);
        if (manager != nullptr) {
            pointer = zwlr_virtual_pointer_manager_v1_create_virtual_pointer(manager, nullptr);
            wl_display_roundtrip(display);
        }
        wl_registry_destroy(registry);
    }
    ~VirtualPointer() {
        if (pointer != nullptr) {
            zwlr_virtual_pointer_v1_destroy(pointer);
            zwlr_virtual_pointer_manager_v1_destroy(manager);
        }
        if (display != nullptr) {
            wl_display_disconnect(display);
        }
    }
    bool made() const { return pointer != nullptr; }

private:
    wl_display* display;
    zwlr_virtual_pointer_manager_v1* manager = nullptr;
    zwlr_virtual_pointer_v1* pointer = nullptr;
};

// Inside run-in-sway-session, whose second output, HEADLESS-2 at scale 2, lies right of the first from x
// 1920 on: the pointer is put on it through swaymsg, its frames are read through screencopy.
class LayerShellBadgeTest : public ::testing::Test {
protected:
    void SetUp() override {
        connection = WaylandOutputs::connect();
        if (connection == nullptr || connection->layerShell() == nullptr || connection->outputs().size() < 2 ||
            std::getenv("SWAYSOCK") == nullptr) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("no sway with the layer shell and two outputs here");
        }
        ASSERT_EQ(std::system("swaymsg -q output '*' bg '#000000' solid_color"), 0);
    }

    // Waits for a frame of the second output whose pixel at `point` (device pixels) has `colour`.
    bool frameShows(QPoint point, QColor colour) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
        while (std::chrono::steady_clock::now() < deadline) {
            const std::optional<QImage> frame = copyOutputFrame(*connection, buffers, connection->outputs()[1]->output);
            if (frame && frame->pixelColor(point) == colour) {
                return true;
            }
        }
        return false;
    }

    std::unique_ptr<WaylandOutputs> connection;
    ScreencopyBuffers buffers;
};

TEST_F(LayerShellBadgeTest, FindsThePointerShowsBesideItWithoutTakingTheFocusAndLeavesNoTrace) {
    const VirtualPointer device;
    ASSERT_TRUE(device.made());
    ASSERT_TRUE(connection->update());
    ASSERT_EQ(std::system("swaymsg -q seat - cursor set 2300 200"), 0);
    const std::string seatsBefore = commandOutput("swaymsg -t get_seats -r");

    std::unique_ptr<LayerShellBadge> badge = LayerShellBadge::create();
    ASSERT_NE(badge, nullptr);
    EXPECT_EQ(badge->outputName(), "HEADLESS-2");
    EXPECT_EQ(badge->pointerPosition(), QPoint(380, 200));
    ASSERT_EQ(badge->pixelRatio(), 2);
    QImage face(112, 112, QImage::Format_ARGB32_Premultiplied);
    face.setDevicePixelRatio(2);
    face.fill(Qt::red);
    badge->show(face);
    // Below and right of the pointer, not over it: up and left of its tip is clear (below and right of the
    // tip, a headless sway draws the pointer itself into every frame).
    const QPoint inside(2 * (380 + 24 + 28), 2 * (200 + 24 + 28));
    EXPECT_TRUE(frameShows(inside, Qt::red));
    EXPECT_TRUE(frameShows(QPoint(2 * (380 - 10), 2 * (200 - 10)), Qt::black));
    EXPECT_EQ(commandOutput("swaymsg -t get_seats -r"), seatsBefore);

    face.fill(Qt::green);
    badge->show(face);
    EXPECT_TRUE(frameShows(inside, Qt::green));

    badge.reset();
    EXPECT_TRUE(frameShows(inside, Qt::black));
}

}  // namespace
}  // namespace quorvel
