#include "platform/wayland/screencopy_frame.h"

#include "platform/wayland/wayland_outputs.h"

#include "wlr-screencopy-unstable-v1-client-protocol.h"

#include <sys/mman.h>
#include <unistd.h>

#include <utility>

namespace quorvel {
namespace {

// The shared-memory formats that a QImage holds as they are, byte for byte.
std::optional<QImage::Format> imageFormat(uint32_t format) {
    switch (format) {
    case WL_SHM_FORMAT_XRGB8888:
    case WL_SHM_FORMAT_ARGB8888:
        // A screen is opaque whatever its alpha bytes say.
        return QImage::Format_RGB32;
    case WL_SHM_FORMAT_XBGR8888:
    case WL_SHM_FORMAT_ABGR8888:
        return QImage::Format_RGBX8888;
    default:
        return std::nullopt;
    }
}

struct FrameState {
    struct Offer {
        uint32_t format = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t stride = 0;
    };
    std::optional<Offer> offer;
    bool offersComplete = false;
    bool yInverted = false;
    bool ready = false;
    bool failed = false;
};

void frameBuffer(void* data, zwlr_screencopy_frame_v1*, uint32_t format, uint32_t width, uint32_t height,
                 uint32_t stride) {
    auto* state = static_cast<FrameState*>(data);
    if (!state->offer && imageFormat(format)) {
        state->offer = FrameState::Offer{format, width, height, stride};
    }
}
void frameFlags(void* data, zwlr_screencopy_frame_v1*, uint32_t flags) {
    static_cast<FrameState*>(data)->yInverted = (flags & ZWLR_SCREENCOPY_FRAME_V1_FLAGS_Y_INVERT) != 0;
}
void frameReady(void* data, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {
    static_cast<FrameState*>(data)->ready = true;
}
void frameFailed(void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameState*>(data)->failed = true; }
void frameDamage(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t, uint32_t) {}
void frameDmabuf(void*, zwlr_screencopy_frame_v1*, uint32_t, uint32_t, uint32_t) {}
void frameBufferDone(void* data, zwlr_screencopy_frame_v1*) { static_cast<FrameState*>(data)->offersComplete = true; }

const zwlr_screencopy_frame_v1_listener frameListener{frameBuffer, frameFlags,  frameReady,     frameFailed,
                                                      frameDamage, frameDmabuf, frameBufferDone};

// Shared memory the compositor can write to and a QImage can be made over.
struct SharedBuffer {
    void* pixels = MAP_FAILED;
    size_t size = 0;
    wl_buffer* buffer = nullptr;

    SharedBuffer(wl_shm* shm, const FrameState::Offer& offer) : size(size_t{offer.stride} * offer.height) {
        const int fd = memfd_create("quorvel-screencopy", MFD_CLOEXEC);
        if (fd < 0) {
            return;
        }
        if (ftruncate(fd, static_cast<off_t>(size)) == 0) {
            pixels = mmap(nullptr, size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
        }
        if (pixels != MAP_FAILED) {
            wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(size));
            buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(offer.width),
                                               static_cast<int32_t>(offer.height), static_cast<int32_t>(offer.stride),
                                               offer.format);
            wl_shm_pool_destroy(pool);
        }
        close(fd);
    }
    ~SharedBuffer() {
        if (buffer != nullptr) {
            wl_buffer_destroy(buffer);
        }
        if (pixels != MAP_FAILED) {
            munmap(pixels, size);
        }
    }
    SharedBuffer(const SharedBuffer&) = delete;
    SharedBuffer& operator=(const SharedBuffer&) = delete;

    // Hands the memory over to an image, which unmaps it when its last copy goes.
    QImage image(const FrameState::Offer& offer, QImage::Format format) {
        struct Mapping {
            void* pixels;
            size_t size;
        };
        auto* mapping = new Mapping{std::exchange(pixels, MAP_FAILED), size};
        return QImage(
            static_cast<uchar*>(mapping->pixels), static_cast<int>(offer.width), static_cast<int>(offer.height),
            static_cast<qsizetype>(offer.stride), format,
            [](void* info) {
                auto* owned = static_cast<Mapping*>(info);
                munmap(owned->pixels, owned->size);
                delete owned;
            },
            mapping);
    }
};

}  // namespace

std::optional<QImage> copyOutputFrame(WaylandOutputs& connection, wl_output* output) {
    zwlr_screencopy_manager_v1* manager = connection.screencopy();
    if (manager == nullptr || connection.sharedMemory() == nullptr) {
        return std::nullopt;
    }
    FrameState state;
    zwlr_screencopy_frame_v1* frame = zwlr_screencopy_manager_v1_capture_output(manager, 0, output);
    zwlr_screencopy_frame_v1_add_listener(frame, &frameListener, &state);
    // Before version 3 the offers end with the round trip that brought them.
    const bool listsEnd = zwlr_screencopy_frame_v1_get_version(frame) >= 3;
    const bool offered = listsEnd ? connection.dispatchUntil([&] { return state.offersComplete || state.failed; })
                                  : connection.update();
    std::optional<QImage> image;
    if (offered && !state.failed && state.offer) {
        SharedBuffer memory(connection.sharedMemory(), *state.offer);
        if (memory.buffer != nullptr) {
            zwlr_screencopy_frame_v1_copy(frame, memory.buffer);
            if (connection.dispatchUntil([&] { return state.ready || state.failed; }) && state.ready) {
                image = memory.image(*state.offer, *imageFormat(state.offer->format));
            }
        }
    }
    zwlr_screencopy_frame_v1_destroy(frame);
    if (image && state.yInverted) {
        image = image->mirrored(false, true);
    }
    return image;
}

}  // namespace quorvel
