/*
 * Captures one output through wlr-screencopy into a pooled shared-memory buffer. copyOutputFrame
 * requests a frame and lets the listener functions collect the compositor's events into a
 * FrameState. It keeps the first buffer offer in a format a QImage can hold, copies into a buffer
 * of that layout, and waits for ready or failed. The frame object is destroyed on every path, and
 * the returned image lies over the buffer's memory unless it has to be mirrored.
 */
#include "platform/wayland/screencopy_frame.h"

#include "platform/wayland/wayland_logging.h"
#include "platform/wayland/wayland_outputs.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"

namespace quorvel {
namespace {

// The shared-memory formats that a QImage holds as they are, byte for byte.
std::optional<QImage::Format> imageFormat(uint32_t format) {
    switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888:
        // A screen is opaque whatever its alpha bytes say.
        return QImage::Format_RGB32;
    // These formats, stored little-endian, put their bytes in the order R, G, B, then X or A,
    // which RGBX8888 reads as they are.
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888:
        return QImage::Format_RGBX8888;
    default:
        return std::nullopt;
    }
}

// Filled by the callbacks below while copyOutputFrame dispatches; it lives on that function's
// stack for one capture.
struct FrameState {
    std::optional<ScreencopyBuffers::Layout> offer;
    bool offersComplete = false;
    bool yInverted = false;
    bool ready = false;
    bool failed = false;
};

void frameBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
                 uint32_t stride) {
    auto* state = static_cast<FrameState*>(data);
    // Only the first offer in a usable format is kept; later shared-memory offers are ignored.
    if (!state->offer && imageFormat(format)) {
        state->offer = ScreencopyBuffers::Layout{format, width, height, stride};
    }
}
void frameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<FrameState*>(data)->yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void frameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<FrameState*>(data)->ready = true;
}
void frameFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameState*>(data)->failed = true; }
// These do nothing, but every slot of the listener needs a function.
void frameDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void frameDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void frameBufferDone(void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameState*>(data)->offersComplete = true; }

// Positional: the functions must stand in the listener struct's order.
const zwlr_screencopy_frame_v1_listener frameListener{frameBuffer, frameFlags,  frameReady,     frameFailed,
                                                      frameDamage, frameDmabuf, frameBufferDone};

}  // namespace

std::optional<QImage> copyOutputFrame(WaylandOutputs& connection, ScreencopyBuffers& buffers, wl_output* output) {
    zwlr_screencopy_manager_v1* manager = connection.screencopy();
    if (manager == nullptr || connection.sharedMemory() == nullptr) {
        qCDebug(lcWayland, "the compositor offers no wlr-screencopy or wl_shm");
        return std::nullopt;
    }
    FrameState state;
    // 0 leaves the pointer out of the frame.
    zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output(manager, 0, output);
    zwlr_screencopy_frame_v1_add_listener(frame, &frameListener, &state);
    // Before version 3 the offers end with the round trip that brought them.
    const bool listsEnd = zwlr_screencopy_frame_v1_get_version(frame) >= 3;
    // With version 3 or later, waits for buffer_done or failed; before that, one round trip, whose
    // true only means the connection held.
    const bool offered = listsEnd ? connection.dispatchUntil([&] { return state.offersComplete || state.failed; })
                                  : connection.update();
    std::optional<QImage> image;
    // When offered is false, the wait already logged why, and every branch leaves image empty.
    if (offered && state.failed) {
        qCWarning(lcWayland, "the compositor failed the frame before offering a buffer");
    } else if (offered && !state.offer) {
        qCWarning(lcWayland, "the compositor offered no shared-memory buffer in a 32-bit RGB format");
    } else if (offered) {
        // A null buffer leaves image empty.
        if (ScreencopyBuffers::Buffer* buffer = buffers.take(connection.sharedMemory(), *state.offer)) {
            zwlr_screencopy_frame_v1_copy(frame, ScreencopyBuffers::waylandBuffer(*buffer));
            // The image is made only on ready; a timeout or a failure leaves it empty, and the
            // buffer stays in the pool, unlent, for the next capture.
            if (connection.dispatchUntil([&] { return state.ready || state.failed; }) && state.ready) {
                // imageFormat has a value here, because frameBuffer kept only offers it accepts.
                image = buffers.image(*buffer, *imageFormat(state.offer->format));
            } else if (state.failed) {
                qCWarning(lcWayland, "the compositor failed to copy the frame");
            }
        }
    }
    // Destroyed on every path, including a timeout while the copy may still be pending.
    zwlr_screencopy_frame_v1_destroy(frame);
    if (image && state.yInverted) {
        // mirrored returns a copy in its own memory; the pooled image is released, so the buffer
        // is no longer lent.
        image = image->mirrored(false, true);
    }
    return image;
}

}  // namespace quorvel
