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
        const uint32_t* in = source + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            row[x] = in[x] | 0xff000000u;
        }
    }
    return image;
}

bool rootHas32BitPixels(xcb_connection_t* connection, const xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth) {
            return formats.data->bits_per_pixel == 32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        }
    }
    return false;
}

}  // namespace

X11ScreenGrab::X11ScreenGrab(xcb_connection_t* connection) : connection(connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    if (screen == nullptr || !rootHas32BitPixels(connection, screen)) {
        this->connection = nullptr;
        return;
    }
    root = screen->root;
    const xcb_query_extension_reply_t* extension = xcb_get_extension_data(connection, &xcb_shm_id);
    if (extension != nullptr && extension->present) {
        const auto version = xcbReply(xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr));
        sharedMemoryAvailable = version != nullptr;
    }
}

X11ScreenGrab::~X11ScreenGrab() { releaseSegment(); }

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
    if (!ensureSegment(bytes)) {
        // A server that cannot attach our segment (a remote display, say) never will.
        sharedMemoryAvailable = false;
        return std::nullopt;
    }
    const auto cookie = xcb_shm_get_image(connection, root, static_cast<int16_t>(area.x()),
                                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                          static_cast<uint16_t>(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                          segment, 0);
    const auto answer = xcbReply(xcb_shm_get_image_reply(connection, cookie, nullptr));
    if (answer == nullptr) {
        return std::nullopt;
    }
    QImage image = opaqueImage(static_cast<const uint8_t*>(segmentMemory), area.width(), area.height());
    return image.isNull() ? std::nullopt : std::optional<QImage>(std::move(image));
}

std::optional<QImage> X11ScreenGrab::grabPlain(const QRect& area) {
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(area.x()),
                                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                      static_cast<uint16_t>(area.height()), ~0u);
    const auto answer = xcbReply(xcb_get_image_reply(connection, cookie, nullptr));
    const size_t bytes = static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()) * 4;
    if (answer == nullptr || static_cast<size_t>(xcb_get_image_data_length(answer.get())) < bytes) {
        return std::nullopt;
    }
    QImage image = opaqueImage(xcb_get_image_data(answer.get()), area.width(), area.height());
    return image.isNull() ? std::nullopt : std::optional<QImage>(std::move(image));
}

bool X11ScreenGrab::ensureSegment(size_t bytes) {
    if (segmentMemory != nullptr && segmentBytes >= bytes) {
        return true;
    }
    releaseSegment();
    segmentId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (segmentId < 0) {
        return false;
    }
    void* memory = shmat(segmentId, nullptr, 0);
    // Marked for removal at once: the kernel frees it when the last attachment goes, even if we crash.
    shmctl(segmentId, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1)) {
        segmentId = -1;
        return false;
    }
    segmentMemory = memory;
    segmentBytes = bytes;
    segment = xcb_generate_id(connection);
    const auto error = xcbReply(xcb_request_check(
        connection, xcb_shm_attach_checked(connection, segment, static_cast<uint32_t>(segmentId), 0)));
    if (error != nullptr) {
        shmdt(segmentMemory);
        segmentMemory = nullptr;
        segmentBytes = 0;
        segmentId = -1;
        return false;
    }
    return true;
}

void X11ScreenGrab::releaseSegment() {
    if (segmentMemory == nullptr) {
        return;
    }
    if (connection != nullptr) {
        xcb_shm_detach(connection, segment);
        xcb_flush(connection);
    }
    shmdt(segmentMemory);
    segmentMemory = nullptr;
    segmentBytes = 0;
    segmentId = -1;
}

}  // namespace quorvel
