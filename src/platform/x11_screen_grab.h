#pragma once

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <optional>

namespace quorvel {

// Reads an area of the root window at device pixels: through a shared-memory segment when the server
// offers MIT-SHM, otherwise through a plain GetImage reply. The result is opaque 32-bit RGB; none when
// the server's pixel format is not 32 bits per pixel or the request fails (say, the area leaves the
// root window).
class X11ScreenGrab {
public:
    explicit X11ScreenGrab(xcb_connection_t* connection);
    ~X11ScreenGrab();
    X11ScreenGrab(const X11ScreenGrab&) = delete;
    X11ScreenGrab& operator=(const X11ScreenGrab&) = delete;

    std::optional<QImage> grab(const QRect& area);
    bool usesSharedMemory() const { return sharedMemoryAvailable; }

private:
    std::optional<QImage> grabShared(const QRect& area);
    std::optional<QImage> grabPlain(const QRect& area);
    bool ensureSegment(size_t bytes);
    void releaseSegment();

    xcb_connection_t* connection;
    xcb_window_t root = XCB_NONE;
    bool sharedMemoryAvailable = false;
    // One segment, kept between grabs and grown when a larger area is asked for.
    uint32_t segment = 0;
    int segmentId = -1;
    void* segmentMemory = nullptr;
    size_t segmentBytes = 0;
};

}  // namespace quorvel
