#pragma once

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <vector>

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

    struct Segment;

private:
    std::optional<QImage> grabShared(const QRect& area);
    std::optional<QImage> grabPlain(const QRect& area);
    // A segment of at least `bytes` that no image uses, attached to the server; null when none can be made.
    std::shared_ptr<Segment> freeSegment(size_t bytes);

    xcb_connection_t* connection;
    xcb_window_t root = XCB_NONE;
    bool sharedMemoryAvailable = false;
    // The images of a grab live in the segments the server wrote them to, which saves a copy of every
    // pixel and the page faults of fresh memory; a segment comes back here when its image goes.
    std::vector<std::shared_ptr<Segment>> segments;
};

}  // namespace quorvel
