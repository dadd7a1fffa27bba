// Request → overlay latency of a screenshot tool as a person sees it, the same way for every tool:
// the time from starting the trigger command (a hot key sent with xdotool, or the tool's own
// "select a region" command) until the middle of the screen turns darker, which is the dimmed
// overlay over the frozen picture. Then the cancel command runs and the screen must come back
// before the next run. Prints one line of JSON: {"runs": n, "median_ms": m, "samples_ms": [...]}.
//
//   overlay_latency --runs N --cancel "command" -- trigger command [arguments…]
//
// The root window should show a light, flat picture (xsetroot -solid white) and nothing else.
#include "latency_commands.h"

#include <sys/wait.h>
#include <unistd.h>
#include <xcb/xcb.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto pollInterval = std::chrono::microseconds(500);
constexpr auto giveUpAfter = std::chrono::seconds(10);
// A dimmed pixel is clearly darker than the light picture; a few levels of noise are not.
constexpr int darkerBy = 40;

void reapFinished(std::vector<pid_t>& children) {
    std::erase_if(children, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) == pid; });
}

class Probe {
public:
    explicit Probe(xcb_connection_t* connection) : connection(connection) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        root = screen->root;
        x = static_cast<std::int16_t>(screen->width_in_pixels / 2);
        y = static_cast<std::int16_t>(screen->height_in_pixels / 2);
        // The crosshair follows the pointer; keep it away from the probe.
        xcb_warp_pointer(connection, XCB_NONE, root, 0, 0, 0, 0, 5, 5);
        xcb_flush(connection);
    }

    // The brightness of the probed pixel, 0 to 765.
    std::optional<int> brightness() const {
        const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, x, y, 1, 1, ~0u);
        std::unique_ptr<xcb_get_image_reply_t, decltype(&std::free)> reply(
            xcb_get_image_reply(connection, cookie, nullptr), &std::free);
        if (!reply || xcb_get_image_data_length(reply.get()) < 3) {
            return std::nullopt;
        }
        const std::uint8_t* pixel = xcb_get_image_data(reply.get());
        return pixel[0] + pixel[1] + pixel[2];
    }

    // Polls until `accept` holds; the time it took, none when it never did.
    template <typename Accept>
    std::optional<Clock::duration> waitFor(Clock::time_point since, Accept accept) const {
        while (Clock::now() - since < giveUpAfter) {
            const auto value = brightness();
            if (value && accept(*value)) {
                return Clock::now() - since;
            }
            std::this_thread::sleep_for(pollInterval);
        }
        return std::nullopt;
    }

private:
    xcb_connection_t* connection;
    xcb_window_t root = 0;
    std::int16_t x = 0;
    std::int16_t y = 0;
};

}  // namespace

int main(int argc, char** argv) {
    const auto options = quorvel::latency::parseOptions(argc, argv, false);
    if (!options) {
        std::fprintf(stderr, "usage: overlay_latency [--runs N] --cancel \"command\" -- trigger command [arguments…]\n");
        return 2;
    }
    xcb_connection_t* connection = xcb_connect(nullptr, nullptr);
    if (xcb_connection_has_error(connection) != 0) {
        std::fprintf(stderr, "overlay_latency: cannot connect to the X server\n");
        return 1;
    }
    const Probe probe(connection);
    const auto light = probe.brightness();
    if (!light) {
        std::fprintf(stderr, "overlay_latency: cannot read the screen\n");
        return 1;
    }
    std::vector<pid_t> children;
    std::vector<double> samples;
    for (int run = 0; run < options->runs; ++run) {
        const Clock::time_point requested = Clock::now();
        const pid_t trigger = quorvel::latency::startCommand(options->trigger);
        if (trigger < 0) {
            std::fprintf(stderr, "overlay_latency: cannot start %s\n", options->trigger[0].c_str());
            return 1;
        }
        children.push_back(trigger);
        const auto latency = probe.waitFor(requested, [&](int value) { return value < *light - darkerBy; });
        if (!latency) {
            std::fprintf(stderr, "overlay_latency: no overlay appeared within %lld s\n",
                         static_cast<long long>(giveUpAfter.count()));
            return 1;
        }
        samples.push_back(std::chrono::duration<double, std::milli>(*latency).count());
        const pid_t cancel = quorvel::latency::startCommand(options->cancel);
        if (cancel < 0) {
            std::fprintf(stderr, "overlay_latency: cannot start the cancel command\n");
            return 1;
        }
        children.push_back(cancel);
        if (!probe.waitFor(Clock::now(), [&](int value) { return value >= *light - darkerBy / 4; })) {
            std::fprintf(stderr, "overlay_latency: the overlay did not go away after the cancel command\n");
            return 1;
        }
        // The tool tidies up after a cancel before it takes the next request.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        reapFinished(children);
    }
    for (const pid_t pid : children) {
        waitpid(pid, nullptr, 0);
    }
    xcb_disconnect(connection);

    std::printf("{\"runs\": %zu, \"median_ms\": %.1f, %s}\n", samples.size(), quorvel::latency::median(samples),
                quorvel::latency::jsonList("samples_ms", samples).c_str());
    return 0;
}
