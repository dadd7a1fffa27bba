/*
 * Owns a Wayland connection of its own and the globals that screen copying and the badge need.
 * These are the first wl_shm, screencopy manager, layer shell and seat, the first wl_compositor of
 * version 4 or later, and every wl_output of version 4 or later. connect binds them in global
 * through the registry listener, and its round trips also bring each output's scale and name into
 * its Output; globalRemove drops outputs as they go. update makes one blocking round trip, and
 * dispatchUntil reads and dispatches events until a condition holds or a deadline passes; callers
 * use it to wait for the compositor's answers.
 */
#include "platform/wayland/wayland_outputs.h"

#include "platform/wayland/wayland_logging.h"

#include "platform/wayland/layer_shell_protocol.h"
#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <poll.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace quorvel {
namespace {

// Versions 2 and 3 add damage and dmabuf offers, which a still picture in shared memory does not need,
// but version 3 says when all buffer offers are in.
constexpr uint32_t screencopyVersion = 3;
// Version 4 gives the output's name.
constexpr uint32_t outputVersion = 4;
// Version 4 of surfaces damages in buffer pixels. The first seat and layer shell versions have all a
// badge needs, and a first-version seat hands out a pointer even where it has none yet.
constexpr uint32_t compositorVersion = 4;

// Output events other than scale and name are ignored, but each slot still needs a function.
void outputGeometry(void*, wl_output*, int32_t, int32_t, int32_t, int32_t, int32_t, const char*, const char*,
                    int32_t) {}
void outputMode(void*, wl_output*, uint32_t, int32_t, int32_t, int32_t) {}
void outputDone(void*, wl_output*) {}
// An integer scale; each scale event overwrites the last one.
void outputScale(void* data, wl_output*, int32_t scale) { static_cast<WaylandOutputs::Output*>(data)->scale = scale; }
// Copied into the Output, since the event's string lasts only for the call.
void outputName(void* data, wl_output*, const char* name) { static_cast<WaylandOutputs::Output*>(data)->name = name; }
void outputDescription(void*, wl_output*, const char*) {}

const wl_output_listener outputListener{outputGeometry, outputMode,  outputDone,
                                        outputScale,    outputName,  outputDescription};

// wl_display_get_error gives the errno code of the failure.
void reportBrokenConnection(wl_display* display) {
    qCWarning(lcWayland, "the connection to the compositor broke: %s", std::strerror(wl_display_get_error(display)));
}

}  // namespace

std::unique_ptr<WaylandOutputs> WaylandOutputs::connect() {
    // A null name connects to the compositor named by the environment.
    wl_display* display = wl_display_connect(nullptr);
    if (display == nullptr) {
        qCDebug(lcWayland, "no Wayland compositor to connect to: %s", std::strerror(errno));
        return nullptr;
    }
    std::unique_ptr<WaylandOutputs> outputs(new WaylandOutputs());
    outputs->connection = display;
    outputs->registry = wl_display_get_registry(display);
    // One static listener serves every instance; the per-instance data pointer says which one.
    static const wl_registry_listener registryListener{&WaylandOutputs::global, &WaylandOutputs::globalRemove};
    wl_registry_add_listener(outputs->registry, &registryListener, outputs.get());
    // The first round trip lists the globals, the second brings the outputs' names.
    if (!outputs->update() || !outputs->update()) {
        // When either round trip fails, the unique_ptr's destructor disconnects.
        return nullptr;
    }
    return outputs;
}

// Every proxy is destroyed before wl_display_disconnect, which comes last.
WaylandOutputs::~WaylandOutputs() {
    for (const auto& output : known) {
        wl_output_release(output->output);
    }
    if (screencopyManager != nullptr) {
        zwlr_screencopy_manager_v1_destroy(screencopyManager);
    }
    if (layers != nullptr) {
        zwlr_layer_shell_v1_destroy(layers);
    }
    if (surfaces != nullptr) {
        wl_compositor_destroy(surfaces);
    }
    if (firstSeat != nullptr) {
        wl_seat_destroy(firstSeat);
    }
    if (shm != nullptr) {
        wl_shm_destroy(shm);
    }
    if (registry != nullptr) {
        wl_registry_destroy(registry);
    }
    wl_display_disconnect(connection);
}

void WaylandOutputs::global(void* data, wl_registry* registry, uint32_t name, const char* interface,
                            uint32_t version) {
    auto* self = static_cast<WaylandOutputs*>(data);
    // Only the first global of each kind is bound; duplicates are ignored, outputs excepted.
    if (std::strcmp(interface, wl_shm_interface.name) == 0 && self->shm == nullptr) {
        self->shm = static_cast<wl_shm*>(wl_registry_bind(registry, name, &wl_shm_interface, 1));
    } else if (std::strcmp(interface, zwlr_screencopy_manager_v1_interface.name) == 0 &&
               self->screencopyManager == nullptr) {
        // Binds version 3, or lower when the compositor offers less.
        self->screencopyManager = static_cast<zwlr_screencopy_manager_v1*>(wl_registry_bind(
            registry, name, &zwlr_screencopy_manager_v1_interface, std::min(version, screencopyVersion)));
    } else if (std::strcmp(interface, wl_compositor_interface.name) == 0 && version >= compositorVersion &&
               self->surfaces == nullptr) {
        self->surfaces = static_cast<wl_compositor*>(
            wl_registry_bind(registry, name, &wl_compositor_interface, compositorVersion));
    } else if (std::strcmp(interface, zwlr_layer_shell_v1_interface.name) == 0 && self->layers == nullptr) {
        self->layers =
            static_cast<zwlr_layer_shell_v1*>(wl_registry_bind(registry, name, &zwlr_layer_shell_v1_interface, 1));
    } else if (std::strcmp(interface, wl_seat_interface.name) == 0 && self->firstSeat == nullptr) {
        self->firstSeat = static_cast<wl_seat*>(wl_registry_bind(registry, name, &wl_seat_interface, 1));
        static const wl_seat_listener seatListener = [] {
            wl_seat_listener listener{};
            // Stores the seat's capability bits, which arrive with a later round trip.
            listener.capabilities = [](void* data, wl_seat*, uint32_t capabilities) {
                static_cast<WaylandOutputs*>(data)->seatCapabilities = capabilities;
            };
            return listener;
        }();
        wl_seat_add_listener(self->firstSeat, &seatListener, self);
    } else if (std::strcmp(interface, wl_output_interface.name) == 0 && version >= outputVersion) {
        auto output = std::make_unique<Output>();
        // The registry name lets globalRemove find this output later.
        output->global = name;
        output->output =
            static_cast<wl_output*>(wl_registry_bind(registry, name, &wl_output_interface, outputVersion));
        wl_output_add_listener(output->output, &outputListener, output.get());
        self->known.push_back(std::move(output));
    }
}

// Releases and erases the output with that registry name; removals of other globals change nothing
// here.
void WaylandOutputs::globalRemove(void* data, wl_registry*, uint32_t name) {
    auto* self = static_cast<WaylandOutputs*>(data);
    std::erase_if(self->known, [name](const std::unique_ptr<Output>& output) {
        if (output->global != name) {
            return false;
        }
        wl_output_release(output->output);
        return true;
    });
}

// Sends every pending request and dispatches every event up to the compositor's reply; false on a
// broken connection.
bool WaylandOutputs::update() {
    if (wl_display_roundtrip(connection) < 0) {
        reportBrokenConnection(connection);
        return false;
    }
    return true;
}

// Follows libwayland's prepare_read, flush, poll, read_events and dispatch_pending steps; every
// exit after a successful prepare_read either cancels the read or reads.
bool WaylandOutputs::dispatchUntil(const std::function<bool()>& done, std::chrono::milliseconds patience) {
    const auto deadline = std::chrono::steady_clock::now() + patience;
    while (!done()) {
        // prepare_read fails while events are already queued; those are dispatched first, and they
        // may satisfy done().
        while (wl_display_prepare_read(connection) != 0) {
            if (wl_display_dispatch_pending(connection) < 0) {
                reportBrokenConnection(connection);
                return false;
            }
        }
        if (done()) {
            wl_display_cancel_read(connection);
            return true;
        }
        // EAGAIN means the socket buffer is full; the rest goes out on a later flush, so waiting
        // continues.
        if (wl_display_flush(connection) < 0 && errno != EAGAIN) {
            wl_display_cancel_read(connection);
            reportBrokenConnection(connection);
            return false;
        }
        const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd readable{wl_display_get_fd(connection), POLLIN, 0};
        // Past the deadline, poll is not called and ready is 0; with a patience of 2000 ms and
        // 1999 ms already spent, poll waits 1 ms.
        const int ready = left.count() > 0 ? poll(&readable, 1, static_cast<int>(left.count())) : 0;
        if (ready <= 0) {
            // errno is saved before cancel_read can change it.
            const int pollError = errno;
            wl_display_cancel_read(connection);
            // A signal that interrupts poll leads to a retry against the same deadline.
            if (ready < 0 && pollError == EINTR) {
                continue;
            }
            if (ready < 0) {
                qCWarning(lcWayland, "poll on the compositor's connection failed: %s", std::strerror(pollError));
            } else {
                qCWarning(lcWayland, "the compositor did not answer within %lld ms",
                          static_cast<long long>(patience.count()));
            }
            return false;
        }
        // Reads whatever is on the socket, then dispatches it, so done() can be checked again.
        if (wl_display_read_events(connection) < 0 || wl_display_dispatch_pending(connection) < 0) {
            reportBrokenConnection(connection);
            return false;
        }
    }
    return true;
}

}  // namespace quorvel
