#pragma once

#include <wayland-client.h>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

struct zwlr_layer_shell_v1;
struct zwlr_screencopy_manager_v1;

namespace quorvel {

// A connection of our own to the compositor, apart from Qt's, with the globals screen capture needs:
// shared memory, the screencopy manager and the outputs with their names and scales; and those of a
// badge beside the pointer: surfaces, the layer shell and the seat. Used on the main thread only.
class WaylandOutputs {
public:
    struct Output {
        uint32_t global = 0;
        wl_output* output = nullptr;
        // The compositor's name for it ("HEADLESS-1", "DP-2"), which Qt gives its screen too.
        std::string name;
        int scale = 1;
    };

    // None when there is no compositor to reach.
    static std::unique_ptr<WaylandOutputs> connect();
    ~WaylandOutputs();
    WaylandOutputs(const WaylandOutputs&) = delete;
    WaylandOutputs& operator=(const WaylandOutputs&) = delete;

    // Reads what the compositor sent until `done` holds; false when the connection broke or nothing came
    // for `patience`.
    bool dispatchUntil(const std::function<bool()>& done,
                       std::chrono::milliseconds patience = std::chrono::seconds(5));
    // A round trip: every event the compositor had for us has arrived, outputs plugged in meanwhile too.
    bool update();

    wl_display* display() const { return connection; }
    wl_shm* sharedMemory() const { return shm; }
    zwlr_screencopy_manager_v1* screencopy() const { return screencopyManager; }
    // Null where the compositor offers none.
    wl_compositor* compositor() const { return surfaces; }
    zwlr_layer_shell_v1* layerShell() const { return layers; }
    wl_seat* seat() const { return firstSeat; }
    // Whether the seat has a pointer now; a seat never had one hands out none.
    bool seatHasPointer() const { return (seatCapabilities & WL_SEAT_CAPABILITY_POINTER) != 0; }
    const std::vector<std::unique_ptr<Output>>& outputs() const { return known; }

private:
    WaylandOutputs() = default;
    static void global(void* data, wl_registry* registry, uint32_t name, const char* interface, uint32_t version);
    static void globalRemove(void* data, wl_registry* registry, uint32_t name);

    wl_display* connection = nullptr;
    wl_registry* registry = nullptr;
    wl_shm* shm = nullptr;
    zwlr_screencopy_manager_v1* screencopyManager = nullptr;
    wl_compositor* surfaces = nullptr;
    zwlr_layer_shell_v1* layers = nullptr;
    wl_seat* firstSeat = nullptr;
    uint32_t seatCapabilities = 0;
    std::vector<std::unique_ptr<Output>> known;
};

}  // namespace quorvel
