#pragma once

#include <QImage>

#include <cstdint>
#include <memory>
#include <vector>

struct wl_buffer;
struct wl_shm;

namespace quorvel {

// Shared memory that the compositor copies output frames into, kept from one capture to the next. A new
// buffer costs a page fault per page in the compositor, which writes it, and again in our process, which
// paints from it: on a large output more than the copy itself.
class ScreencopyBuffers {
public:
    // How the compositor offers to lay out a frame.
    struct Layout {
        uint32_t format = 0;
        uint32_t width = 0;
        uint32_t height = 0;
        uint32_t stride = 0;
        bool operator==(const Layout&) const = default;
    };
    class Buffer;

    ScreencopyBuffers();
    ~ScreencopyBuffers();
    ScreencopyBuffers(const ScreencopyBuffers&) = delete;
    ScreencopyBuffers& operator=(const ScreencopyBuffers&) = delete;

    // A buffer of `layout` that no image shows any more, or a new one; null when no shared memory could
    // be had.
    Buffer* take(wl_shm* shm, const Layout& layout);
    // The image over `buffer`'s pixels. The buffer is taken again only once this image and every copy
    // of it are gone; images outlive the pool.
    QImage image(Buffer& buffer, QImage::Format format);
    // Lets go of the buffers that no image shows.
    void releaseUnused();

    static wl_buffer* waylandBuffer(const Buffer& buffer);

private:
    std::vector<std::unique_ptr<Buffer>> buffers;
};

}  // namespace quorvel
