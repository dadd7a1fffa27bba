// Request → overlay latency on a wlroots compositor as a person sees it, and how long the command that
// asked runs: from starting the trigger command until the middle of the output turns darker (the dimmed
// overlay over the frozen picture), and until the command has exited. The pixel is read through
// wlr-screencopy, which the compositor answers with its next frame, so a sample is as fine as one frame
// (16.7 ms at 60 Hz); the exit is seen as it happens. Then the cancel command runs and the output must
// come back before the next run. With --until-exit only the command's run time is taken: a peer that
// captures without an overlay. Prints one line of JSON:
// {"runs": n, "median_ms": m, "exit_median_ms": e, "samples_ms": [...], "exit_samples_ms": [...]}.
//
//   wayland_overlay_latency --runs N (--cancel "command" | --until-exit) -- trigger command [arguments…]
//
// The first output the compositor names is watched; it should show a light, flat picture
// (swaybg -c '#ffffff') and nothing else.
#include "pixel_latency_runs.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <wayland-client.h>

#include <poll.h>
#include <sys/mman.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <functional>
#include <optional>

namespace {

using quorvel::latency::Clock;
using quorvel::latency::giveUpAfter;
using quorvel::latency::Run;

class Probe : public quorvel::latency::PixelProbe {
public:
    bool connect() {
        display = wl_display_connect(nullptr);
        if (display == nullptr) return false;
        wl_registry* registry = wl_display_get_registry(display);
        static const wl_registry_listener registryListener{global, [](void*, wl_registry*, uint32_t) {}};
        wl_registry_add_listener(registry, &registryListener, this);
        wl_display_roundtrip(display);
        wl_display_roundtrip(display);
        return shm != nullptr && manager != nullptr && output != nullptr && width > 0;
    }

    // The brightness of the middle pixel, 0 to 765; none when the compositor refused. `run`'s end is
    // noted meanwhile.
    std::optional<int> brightness(Run* run) override {
        zwlr_screencopy_frame_v1* frame =
            zwlr_screencopy_manager_v1_capture_output_region(manager, 0, output, width / 2, height / 2, 1, 1);
        static const zwlr_screencopy_frame_v1_listener frameListener{
            .buffer = bufferOffered,
            .flags = [](void*, zwlr_screencopy_frame_v1*, uint32_t) {},
            .ready = [](void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
                static_cast<Probe*>(data)->copied = true;
            },
            .failed = [](void* data, zwlr_screencopy_frame_v1*) { static_cast<Probe*>(data)->refused = true; },
            // Later versions' events, which the version bound never sends.
            .damage = nullptr,
            .linux_dmabuf = nullptr,
            .buffer_done = nullptr,
        };
        copied = refused = false;
        zwlr_screencopy_frame_v1_add_listener(frame, &frameListener, this);
        const bool answered = waitUntil([this] { return copied || refused; }, run);
        zwlr_screencopy_frame_v1_destroy(frame);
        if (!answered || !copied) return std::nullopt;
        const auto* pixel = static_cast<const unsigned char*>(pixels);
        return pixel[0] + pixel[1] + pixel[2];
    }

    // Reads the compositor's events until `done` holds or the patience runs out, noting `run`'s end.
    bool waitUntil(const std::function<bool()>& done, Run* run) override {
        const Clock::time_point giveUpAt = Clock::now() + giveUpAfter;
        while (true) {
            wl_display_dispatch_pending(display);
            if (done()) return true;
            if (Clock::now() > giveUpAt) return false;
            while (wl_display_prepare_read(display) != 0) wl_display_dispatch_pending(display);
            wl_display_flush(display);
            pollfd watched[2] = {{wl_display_get_fd(display), POLLIN, 0}, {run != nullptr ? run->ended : -1, POLLIN, 0}};
            ::poll(watched, 2, 100);
            if ((watched[0].revents & POLLIN) != 0) {
                wl_display_read_events(display);
            } else {
                wl_display_cancel_read(display);
            }
            if ((watched[1].revents & POLLIN) != 0) run->noteEnd();
        }
    }

private:
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t) {
        auto* probe = static_cast<Probe*>(data);
        if (std::strcmp(interface, wl_shm_interface.name) == 0) {
            probe->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
        } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0) {
            probe->manager = static_cast<zwlr_screencopy_manager_v1*>(
                wl_registry_bind(registry, name, &zwlr_screencopy_manager_v1_interface, 1));
        } else if (std::strcmp(interface, wl_output_interface.name) == 0 && probe->output == nullptr) {
            probe->output = static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, 1));
            static const wl_output_listener outputListener{
                .geometry = [](void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*,
                               const char*, int32_t) {},
                .mode = [](void* data, wl_output*, uint32_t flags, int32_t width, int32_t height, int32_t) {
                    if ((flags & WL_OUTPUT_MODE_CURRENT) != 0) {
                        static_cast<Probe*>(data)->width = width;
                        static_cast<Probe*>(data)->height = height;
                    }
                },
                .done = [](void*, wl_output*) {},
                .scale = [](void*, wl_output*, int32_t) {},
                .name = nullptr,
                .description = nullptr,
            };
            wl_output_add_listener(probe->output, &outputListener, probe);
        }
    }

    // The compositor says what buffer the pixel needs; one of that kind is made once, then copied into.
    static void bufferOffered(void* data, zwlr_screencopy_frame_v1* frame, uint32_t format, uint32_t width,
                              uint32_t height, uint32_t stride) {
        auto* probe = static_cast<Probe*>(data);
        const std::size_t size = static_cast<std::size_t>(stride) * height;
        if (probe->buffer == nullptr) {
            const int memory = memfd_create("wayland-overlay-latency", MFD_CLOEXEC);
            if (memory < 0 || ftruncate(memory, static_cast<off_t>(size)) != 0) {
                probe->refused = true;
                return;
            }
            probe->pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, memory, 0);
            wl_shm_pool* pool = wl_shm_create_pool(probe->shm, memory, static_cast<int32_t>(size));
            probe->buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(width), static_cast<int32_t>(height),
                                                      static_cast<int32_t>(stride), format);
            wl_shm_pool_destroy(pool);
            ::close(memory);
        }
        zwlr_screencopy_frame_v1_copy(frame, probe->buffer);
    }

    wl_display* display = nullptr;
    wl_shm* shm = nullptr;
    zwlr_screencopy_manager_v1* manager = nullptr;
    wl_output* output = nullptr;
    int32_t width = 0;
    int32_t height = 0;
    wl_buffer* buffer = nullptr;
    void* pixels = nullptr;
    bool copied = false;
    bool refused = false;
};

}  // namespace

int main(int argc, char** argv) {
    const auto options = quorvel::latency::parseOptions(argc, argv, true);
    if (!options) {
        std::fprintf(stderr, "usage: wayland_overlay_latency --runs N (--cancel \"command\" | --until-exit) -- "
                             "trigger command [arguments…]\n");
        return 2;
    }
    Probe probe;
    if (!probe.connect()) {
        std::fprintf(stderr, "wayland_overlay_latency: no compositor with screencopy and an output\n");
        return 1;
    }
    return quorvel::latency::measureRuns("wayland_overlay_latency", probe, *options);
}
