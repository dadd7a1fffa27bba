/*
 * Keeps reusable wl_shm buffers, each backed by its own memfd mapping, for the compositor to write
 * frames into. take returns a buffer of exactly the given layout whose mapping no image lends, or
 * makes a new one. image wraps the mapping in a QImage that holds a shared reference to it and
 * sets the lent flag; the image's cleanup clears that flag when its last copy goes. releaseUnused
 * drops the buffers that are not lent, and each mapping lasts until its Buffer and every image
 * over it are gone.
 */
#include "platform/wayland/screencopy_buffers.h"

#include "platform/wayland/wayland_logging.h"

#include <wayland-client.h>

#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>

namespace quorvel {
namespace {

// The mapping, shared by the pool and the images over it; unmapped when the last of them goes. Images
// may be let go on any thread.
struct Mapping {
    // MAP_FAILED stands for no mapping, whether mmap failed or an earlier step did.
    void* pixels = MAP_FAILED;
    size_t size = 0;
    // An image shows its pixels: the compositor must not write them.
    std::atomic<bool> lent{false};

    Mapping() = default;
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;
    ~Mapping() {
        if (pixels != MAP_FAILED) {
            munmap(pixels, size);
        }
    }
};

}  // namespace

// When any step fails, the constructor leaves buffer null, which take reports as no shared memory.
class ScreencopyBuffers::Buffer {
public:
    Buffer(wl_shm* shm, const Layout& layout) : layout(layout), memory(std::make_shared<Mapping>()) {
        // A 1920x1080 layout with a stride of 7680 needs 8,294,400 bytes.
        memory->size = size_t{layout.stride} * layout.height;
        const int fd = memfd_create("quorvel-screencopy", MFD_CLOEXEC);
        if (fd < 0) {
            qCWarning(lcWayland, "memfd_create failed: %s", std::strerror(errno));
            return;
        }
        // Gives the empty memfd the frame's size before it is mapped and shared.
        if (ftruncate(fd, static_cast<off_t>(memory->size)) != 0) {
            qCWarning(lcWayland, "ftruncate of a %zu-byte frame buffer failed: %s", memory->size, std::strerror(errno));
        } else {
            memory->pixels = mmap(nullptr, memory->size, PROT_READ | PROT_WRITE, MAP_SHARED, fd, 0);
            if (memory->pixels == MAP_FAILED) {
                qCWarning(lcWayland, "mmap of a %zu-byte frame buffer failed: %s", memory->size, std::strerror(errno));
            }
        }
        if (memory->pixels != MAP_FAILED) {
            // The pool exists only to create the buffer: the buffer keeps the memory after the
            // pool object is destroyed, and the mapping keeps it after fd is closed.
            wl_shm_pool* pool = wl_shm_create_pool(shm, fd, static_cast<int32_t>(memory->size));
            buffer = wl_shm_pool_create_buffer(pool, 0, static_cast<int32_t>(layout.width),
                                               static_cast<int32_t>(layout.height),
                                               static_cast<int32_t>(layout.stride), layout.format);
            wl_shm_pool_destroy(pool);
        }
        close(fd);
    }
    // The mapping can outlive this, held by the images over it.
    ~Buffer() {
        if (buffer != nullptr) {
            wl_buffer_destroy(buffer);
        }
    }
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;

    const Layout layout;
    const std::shared_ptr<Mapping> memory;
    wl_buffer* buffer = nullptr;
};

ScreencopyBuffers::ScreencopyBuffers() = default;
ScreencopyBuffers::~ScreencopyBuffers() = default;

// Reuse needs an equal format, width, height and stride; a lent buffer is never returned.
ScreencopyBuffers::Buffer* ScreencopyBuffers::take(wl_shm* shm, const Layout& layout) {
    const auto spare = std::ranges::find_if(buffers, [&layout](const std::unique_ptr<Buffer>& buffer) {
        return buffer->layout == layout && !buffer->memory->lent;
    });
    if (spare != buffers.end()) {
        return spare->get();
    }
    // A buffer that failed is dropped, not kept in the pool.
    auto made = std::make_unique<Buffer>(shm, layout);
    if (made->buffer == nullptr) {
        return nullptr;
    }
    return buffers.emplace_back(std::move(made)).get();
}

// The cleanup function gets the heap-held shared_ptr, clears lent and deletes it, which drops the
// image's reference; QImage copies share the data, so this runs only when the last copy goes.
QImage ScreencopyBuffers::image(Buffer& buffer, QImage::Format format) {
    buffer.memory->lent = true;
    auto* holder = new std::shared_ptr<Mapping>(buffer.memory);
    return QImage(
        static_cast<uchar*>(buffer.memory->pixels), static_cast<int>(buffer.layout.width),
        static_cast<int>(buffer.layout.height), static_cast<qsizetype>(buffer.layout.stride), format,
        [](void* info) {
            auto* owner = static_cast<std::shared_ptr<Mapping>*>(info);
            (*owner)->lent = false;
            delete owner;
        },
        holder);
}

// Lent buffers stay, and images keep their mappings through their own references even after the
// pool is gone.
void ScreencopyBuffers::releaseUnused() {
    std::erase_if(buffers, [](const std::unique_ptr<Buffer>& buffer) { return !buffer->memory->lent; });
}

wl_buffer* ScreencopyBuffers::waylandBuffer(const Buffer& buffer) { return buffer.buffer; }

}  // namespace quorvel
