#pragma once

#include <QImage>
#include <QRect>

#include <xcb/xcb.h>

#include <memory>
#include <optional>
#include <vector>

namespace quorvel {

// Reads an area of the root window at device pixels. The result is opaque 32-bit RGB; none when the
// server's pixel format is not 32 bits per pixel or the request fails (say, the area leaves the root
// window).
class X11ScreenGrab {
public:
    // How the pixels come, fastest first: the server draws the area, made opaque, into a pixmap in
    // shared memory (RENDER); the server writes the area into shared memory (MIT-SHM GetImage) and we
    // make it opaque; a plain GetImage reply that we copy. A server offers some of them.
    enum class Method { render, sharedMemory, plain };

    // Uses the fastest method the server offers that is not faster than `fastest`.
    explicit X11ScreenGrab(xcb_connection_t* connection, Method fastest = Method::render);
    ~X11ScreenGrab();
    X11ScreenGrab(const X11ScreenGrab&) = delete;
    X11ScreenGrab& operator=(const X11ScreenGrab&) = delete;

    std::optional<QImage> grab(const QRect& area);
    Method method() const { return current; }

    // Lets go of the shared-memory segments no image uses; the next grab makes new ones.
    void releaseFreeSegments();

    struct Segment;

private:
    std::optional<QImage> grabRendered(const QRect& area);
    std::optional<QImage> grabShared(const QRect& area);
    std::optional<QImage> grabPlain(const QRect& area);
    // An image of `size` pixels whose memory is `segment`'s, which it keeps out of the pool until it goes.
    static std::optional<QImage> imageIn(std::shared_ptr<Segment> segment, QSize size);
    // A segment of `size` pixels that no image uses, attached to the server (with its pixmap for the
    // render method); null when none can be made.
    std::shared_ptr<Segment> freeSegment(QSize size);
    bool attachPixmap(Segment& segment);
    void release(const Segment& segment);
    // Whether `area` lies on the root window as it is now; the reply also tells that the server has
    // carried out every request sent before.
    bool rootHolds(const QRect& area);

    xcb_connection_t* connection;
    xcb_window_t root = XCB_NONE;
    Method current = Method::plain;
    uint32_t rootPicture = 0;
    uint32_t opaqueFormat = 0;
    // The images of a grab live in the segments the server wrote them to, which saves a copy of every
    // pixel and the page faults of fresh memory; a segment comes back here when its image goes.
    std::vector<std::shared_ptr<Segment>> segments;
};

}  // namespace quorvel
