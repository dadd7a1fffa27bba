/*
 * Captures an area of the root window into an opaque RGB32 QImage, through MIT-SHM GetImage when
 * the server offers it and through a plain GetImage reply otherwise. The constructor checks for
 * 32-bit little-endian pixels and for the extension. grab tries the shared path first and falls
 * back to grabPlain for that call. Shared-memory grabs land in pooled SysV segments that each
 * returned image holds through a heap shared_ptr, so a segment is reused only once no image refers
 * to it. The destructor detaches every segment from the server.
 */
#include "platform/x11_screen_grab.h"

#include "platform/x11_connection.h"

#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cstdint>

namespace quorvel {
namespace {

// Copies rows of 32-bit pixels in the server's byte order (little-endian BGRX, the X.Org norm) into
// an opaque RGB32 image: the byte the server leaves unused becomes 0xff.
QImage opaqueImage(const uint8_t* pixels, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    const auto* source = reinterpret_cast<const uint32_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        // Rows of 32-bit pixels lie width pixels apart in the reply, so row 2 of a 640-wide area
        // starts at pixel 1280.
        const uint32_t* in = source + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            row[x] = in[x] | 0xff000000u;
        }
    }
    return image;
}

void makeOpaque(uint32_t* pixels, size_t count) {
    // Setting the top byte makes each pixel opaque, so 0x00102030 becomes 0xff102030.
    for (size_t i = 0; i < count; ++i) {
        pixels[i] |= 0xff000000u;
    }
}

bool rootHas32BitPixels(xcb_connection_t* connection, const xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth) {
            // Only the first format matching the root's depth decides; an MSB-first server fails
            // the check.
            return formats.data->bits_per_pixel == 32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        }
    }
    return false;
}

}  // namespace

struct X11ScreenGrab::Segment {
    uint32_t id = 0;
    void* memory = nullptr;
    // The capacity in bytes; a larger segment may serve a smaller grab.
    size_t bytes = 0;

    Segment() = default;
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
    ~Segment() {
        if (memory != nullptr) {
            shmdt(memory);
        }
    }
};

X11ScreenGrab::X11ScreenGrab(xcb_connection_t* connection) : connection(connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // A null connection marks the object unusable, and grab then always returns none.
    if (screen == nullptr || !rootHas32BitPixels(connection, screen)) {
        this->connection = nullptr;
        return;
    }
    root = screen->root;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (extension != nullptr && extension->present) {
        const auto version = xcbReply(xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
        // This stays false unless both the extension and its version query answer.
        sharedMemoryAvailable = version != nullptr;
    }
}

// The server lets go of every segment; images still using one keep their memory mapped until they go.
X11ScreenGrab::~X11ScreenGrab() {
    // With no segments there is nothing to detach or flush.
    if (connection == nullptr || segments.empty()) {
        return;
    }
    for (const std::shared_ptr<Segment>& segment : segments) {
        xcb_shm_detach(connection, segment->id);
    }
    xcb_flush(connection);
}

std::optional<QImage> X11ScreenGrab::grab(const QRect& area) {
    if (connection == nullptr || area.isEmpty()) {
        return std::nullopt;
    }
    if (sharedMemoryAvailable) {
        if (auto image = grabShared(area)) {
            return image;
        }
    }
    return grabPlain(area);
}

std::optional<QImage> X11ScreenGrab::grabShared(const QRect& area) {
    const size_t bytes = static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()) * 4;
    // Any failure in freeSegment, including shmget or shmat, switches shared memory off for good.
    std::shared_ptr<Segment> segment = freeSegment(bytes);
    if (segment == nullptr) {
        // A server that cannot attach our segment (a remote display, say) never will.
        sharedMemoryAvailable = false;
        return std::nullopt;
    }
    const auto cookie = xcb_shm_get_image(connection, root, static_cast<int16_t>(area.x()),
                                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                          static_cast<uint16_t>(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                          segment->id, 0);
    // Once the reply arrives, the server has finished writing the segment.
    const auto answer = xcbReply(xcb_shm_get_image_reply(connection, cookie, nullptr));
    if (answer == nullptr) {
        return std::nullopt;
    }
    auto* pixels = static_cast<uint32_t*>(segment->memory);
    // bytes / 4 is the pixel count of the area, not of the whole segment, which may be larger.
    makeOpaque(pixels, bytes / 4);
    // The image holds the segment until it is destroyed.
    auto* holder = new std::shared_ptr<Segment>(std::move(segment));
    QImage image(reinterpret_cast<uchar*>(pixels), area.width(), area.height(), area.width() * 4,
                 QImage::Format_RGB32, [](void* held) { delete static_cast<std::shared_ptr<Segment>*>(held); }, holder);
    if (image.isNull()) {
        // Deleting the holder hands the segment back to the pool.
        delete holder;
        return std::nullopt;
    }
    return image;
}

std::optional<QImage> X11ScreenGrab::grabPlain(const QRect& area) {
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(area.x()),
                                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                      static_cast<uint16_t>(area.height()), ~0u);
    const auto answer = xcbReply(xcb_get_image_reply(connection, cookie, nullptr));
    const size_t bytes = static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()) * 4;
    // The reply must hold at least width*height*4 bytes; a 640x480 area needs 1,228,800.
    if (answer == nullptr || static_cast<size_t>(xcb_get_image_data_length(answer.get())) < bytes) {
        return std::nullopt;
    }
    QImage image = opaqueImage(xcb_get_image_data(answer.get()), area.width(), area.height());
    return image.isNull() ? std::nullopt : std::optional<QImage>(std::move(image));
}

std::shared_ptr<X11ScreenGrab::Segment> X11ScreenGrab::freeSegment(size_t bytes) {
    for (const std::shared_ptr<Segment>& segment : segments) {
        // The first free segment that is large enough is taken, so a 20,000-byte request for
        // 100x50 pixels can reuse a 40,000-byte segment, whose first bytes then hold the image.
        if (segment.use_count() == 1 && segment->bytes >= bytes) {
            return segment;
        }
    }
    const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0) {
        return nullptr;
    }
    void* memory = shmat(shmId, nullptr, 0);
    // Marked for removal at once: the kernel frees it when the last attachment goes, even if we crash.
    shmctl(shmId, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1)) {
        return nullptr;
    }
    auto segment = std::make_shared<Segment>();
    segment->memory = memory;
    segment->bytes = bytes;
    segment->id = xcb_generate_id(connection);
    // The attach is checked now so that a refusal is seen before the segment is used.
    const auto error = xcbReply(xcb_request_check(
        connection, xcb_shm_attach_checked(connection, segment->id, static_cast<uint32_t>(shmId), 0)));
    if (error != nullptr) {
        // The unattached segment is dropped here, which unmaps its memory.
        return nullptr;
    }
    // The segment joins the pool only after the server has attached it.
    segments.push_back(segment);
    return segment;
}

}  // namespace quorvel
