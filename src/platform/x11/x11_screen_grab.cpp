/*
 * Captures an area of the root window into an opaque RGB32 QImage by one of three X11 paths,
 * chosen once in the constructor and only ever lowered afterwards. The constructor probes the
 * pixmap format, MIT-SHM and RENDER in turn and sets `current`. grab then tries the render path,
 * the shared-memory path and finally a plain GetImage. Because each branch tests `current` afresh,
 * a path that fails and lowers `current` falls through to the next one in the same call. Both
 * shared-memory paths draw into pooled SysV segments that the returned images hold through a
 * shared_ptr. A segment whose only owner is the pool is reused for the next grab of the same size,
 * and releaseFreeSegments or the destructor hands the segments back to the server.
 */
#include "platform/x11/x11_screen_grab.h"

#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_logging.h"

#include <xcb/render.h>
#include <xcb/shm.h>

#include <sys/ipc.h>
#include <sys/shm.h>

#include <cerrno>
#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace quorvel {
namespace {

// Copies rows of 32-bit pixels in the server's byte order (little-endian BGRX, the X.Org norm) into
// an opaque RGB32 image: the byte the server leaves unused becomes 0xff.
QImage opaqueImage(const uint8_t* pixels, int width, int height) {
    // A null image means Qt could not allocate the pixels; grabPlain reports that case.
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull()) {
        return image;
    }
    const auto* source = reinterpret_cast<const uint32_t*>(pixels);
    for (int y = 0; y < height; ++y) {
        auto* row = reinterpret_cast<uint32_t*>(image.scanLine(y));
        // Rows of 32-bit pixels lie width pixels apart in the reply with no padding, so row 2 of a
        // 640-wide area starts at pixel 1280.
        const uint32_t* in = source + static_cast<size_t>(y) * static_cast<size_t>(width);
        for (int x = 0; x < width; ++x) {
            // ORing in the top byte sets alpha to 0xff and keeps the colour bytes, so 0x00336699
            // becomes 0xff336699.
            row[x] = in[x] | 0xff000000u;
        }
    }
    return image;
}

// Four pixels a step, which the compiler turns into one vector operation: the pass is bound by
// memory, and a scalar loop falls short of it.
void makeOpaque(uint32_t* pixels, size_t count) {
    constexpr uint32_t opaque = 0xff000000u;
    size_t i = 0;
    // With count 10, this loop handles pixels 0 to 7 in two steps, and the tail loop below handles
    // pixels 8 and 9.
    for (; i + 4 <= count; i += 4) {
        pixels[i] |= opaque;
        pixels[i + 1] |= opaque;
        pixels[i + 2] |= opaque;
        pixels[i + 3] |= opaque;
    }
    for (; i < count; ++i) {
        pixels[i] |= opaque;
    }
}

// Only the first pixmap format whose depth matches the root's decides. A root stored in 32-bit
// units with the least significant byte first passes, and any other bits per pixel or an MSB-first
// server fails, since every copy here reads pixels as little-endian 32-bit words.
bool rootHas32BitPixels(xcb_connection_t* connection, const xcb_screen_t* screen) {
    const xcb_setup_t* setup = xcb_get_setup(connection);
    for (auto formats = xcb_setup_pixmap_formats_iterator(setup); formats.rem > 0; xcb_format_next(&formats)) {
        if (formats.data->depth == screen->root_depth) {
            return formats.data->bits_per_pixel == 32 && setup->image_byte_order == XCB_IMAGE_ORDER_LSB_FIRST;
        }
    }
    return false;
}

bool extensionPresent(xcb_connection_t* connection, xcb_extension_t* extension) {
    const xcb_query_extension_reply_t* data = xcb_get_extension_data(connection, extension);
    // A null reply and an extension marked not present both count as absent.
    return data != nullptr && data->present;
}

// The picture formats RENDER draws between: the root window's, and 32-bit ARGB with the same byte
// layout as an RGB32 image. Zero for a format the server lacks.
struct RenderFormats {
    uint32_t root = 0;
    uint32_t opaque = 0;
};

RenderFormats renderFormats(xcb_connection_t* connection, xcb_visualid_t rootVisual) {
    RenderFormats found;
    // The version exchange comes first, as RENDER expects of a client before its other requests;
    // if either reply fails, both formats stay zero.
    const auto version = xcbReply(xcb_render_query_version_reply(
        connection, xcb_render_query_version(connection, XCB_RENDER_MAJOR_VERSION, XCB_RENDER_MINOR_VERSION),
        nullptr));
    const auto formats =
        xcbReply(xcb_render_query_pict_formats_reply(connection, xcb_render_query_pict_formats(connection), nullptr));
    if (version == nullptr || formats == nullptr) {
        return found;
    }
    for (auto format = xcb_render_query_pict_formats_formats_iterator(formats.get()); format.rem > 0;
         xcb_render_pictforminfo_next(&format)) {
        const xcb_render_directformat_t& direct = format.data->direct;
        // A direct format with alpha in bits 24 to 31 and red, green and blue below it matches the
        // memory layout of Format_RGB32 on a little-endian host, so the segment's bytes can back
        // the QImage as they are; if several formats match, the last one wins.
        if (format.data->type == XCB_RENDER_PICT_TYPE_DIRECT && format.data->depth == 32 &&
            direct.alpha_shift == 24 && direct.alpha_mask == 0xff && direct.red_shift == 16 &&
            direct.red_mask == 0xff && direct.green_shift == 8 && direct.green_mask == 0xff &&
            direct.blue_shift == 0 && direct.blue_mask == 0xff) {
            found.opaque = format.data->id;
        }
    }
    for (auto screen = xcb_render_query_pict_formats_screens_iterator(formats.get()); screen.rem > 0;
         xcb_render_pictscreen_next(&screen)) {
        for (auto depth = xcb_render_pictscreen_depths_iterator(screen.data); depth.rem > 0;
             xcb_render_pictdepth_next(&depth)) {
            for (auto visual = xcb_render_pictdepth_visuals_iterator(depth.data); visual.rem > 0;
                 xcb_render_pictvisual_next(&visual)) {
                // The format listed for the root window's visual is the one the root picture must
                // be created with; the last match is kept.
                if (visual.data->visual == rootVisual) {
                    found.root = visual.data->format;
                }
            }
        }
    }
    return found;
}

// The X error a request sent with a _checked call met; 0 when the server carried it out.
int errorOf(xcb_connection_t* connection, xcb_void_cookie_t cookie) {
    const auto error = xcbReply(xcb_request_check(connection, cookie));
    // xcb_request_check blocks until the server has handled the request, so each check costs a
    // round trip.
    return error != nullptr ? error->error_code : 0;
}

// The error code of a reply that did not come; -1 when the connection broke instead.
int takeError(xcb_generic_error_t* error) {
    // The error is freed here, so callers must not touch `error` after this call.
    const int code = error != nullptr ? error->error_code : -1;
    std::free(error);
    return code;
}

}  // namespace

// One SysV shared-memory segment known to the server. Its destructor unmaps the memory only when
// the last shared_ptr owner goes, whether that owner is the pool or an image.
struct X11ScreenGrab::Segment {
    // The XID under which the server knows the attached segment, which is not the SysV id.
    uint32_t id = 0;
    void* memory = nullptr;
    // The size in pixels; a segment is reused only for a grab of exactly this size.
    QSize size;
    // For the render method: the pixmap that lives in the segment, and the picture drawn into it.
    uint32_t pixmap = 0;
    uint32_t picture = 0;

    Segment() = default;
    Segment(const Segment&) = delete;
    Segment& operator=(const Segment&) = delete;
    ~Segment() {
        if (memory != nullptr) {
            shmdt(memory);
        }
    }
};

X11ScreenGrab::X11ScreenGrab(xcb_connection_t* connection, Method fastest) : connection(connection) {
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    // Without 32-bit little-endian pixels no path can read the screen, so a null connection marks
    // the object unusable and grab always returns none.
    if (screen == nullptr || !rootHas32BitPixels(connection, screen)) {
        qCWarning(lcX11, "the root window has no 32-bit little-endian pixels; screen capture is off");
        this->connection = nullptr;
        return;
    }
    root = screen->root;
    // The plain method needs no extension, so `current` keeps its default.
    if (fastest == Method::plain) {
        return;
    }
    // MIT-SHM counts as present only if its version query also succeeds.
    if (!extensionPresent(connection, &xcb_shm_id) ||
        xcbReply(xcb_shm_query_version_reply(connection, xcb_shm_query_version(connection), nullptr)) == nullptr) {
        qCDebug(lcX11, "no MIT-SHM; the screen is read through GetImage");
        return;
    }
    // From here on the shared-memory path works, even if the RENDER setup below fails.
    current = Method::sharedMemory;
    if (fastest != Method::render) {
        return;
    }
    if (!extensionPresent(connection, &xcb_render_id)) {
        qCDebug(lcX11, "no RENDER; the screen is read through MIT-SHM GetImage");
        return;
    }
    // Both formats are needed: the root's format to read the screen, and the ARGB format to write
    // into segment pixmaps.
    const RenderFormats formats = renderFormats(connection, screen->root_visual);
    if (formats.root == 0 || formats.opaque == 0) {
        qCDebug(lcX11, "RENDER lacks the root window's or a 32-bit ARGB picture format; MIT-SHM GetImage is used");
        return;
    }
    // The picture of the root window shows what the screen shows, child windows included.
    rootPicture = xcb_generate_id(connection);
    const uint32_t includeInferiors = XCB_SUBWINDOW_MODE_INCLUDE_INFERIORS;
    // The request is checked and waited for, so that a refusal leaves `rootPicture` zero and the
    // destructor then frees nothing.
    if (const int error = errorOf(connection, xcb_render_create_picture_checked(connection, rootPicture, root,
                                                                                formats.root, XCB_RENDER_CP_SUBWINDOW_MODE,
                                                                                &includeInferiors))) {
        qCWarning(lcX11, "RENDER CreatePicture of the root window failed (X error %d); MIT-SHM GetImage is used", error);
        rootPicture = 0;
        return;
    }
    // attachPixmap reads `opaqueFormat` for the picture of every segment.
    opaqueFormat = formats.opaque;
    current = Method::render;
}

// The server lets go of every segment; images still using one keep their memory mapped until they go.
X11ScreenGrab::~X11ScreenGrab() {
    // A null connection means the constructor gave up before any segment or picture existed.
    if (connection == nullptr) {
        return;
    }
    for (const std::shared_ptr<Segment>& segment : segments) {
        release(*segment);
    }
    if (rootPicture != 0) {
        xcb_render_free_picture(connection, rootPicture);
    }
    // The flush is needed because nothing is sent after this point, and the frees would otherwise
    // stay in xcb's buffer.
    xcb_flush(connection);
}

void X11ScreenGrab::releaseFreeSegments() {
    std::erase_if(segments, [this](const std::shared_ptr<Segment>& segment) {
        // A count above one means an image still holds the segment. Otherwise the pool's reference
        // is the only one, so the segment is detached and dropped, which unmaps its memory.
        if (segment.use_count() > 1) {
            return false;
        }
        release(*segment);
        return true;
    });
    // With a null connection the pool is always empty, since grab returns before any segment is
    // made.
    if (connection != nullptr) {
        xcb_flush(connection);
    }
}

void X11ScreenGrab::release(const Segment& segment) {
    // The picture and pixmap are freed before the segment they draw into is detached; segments
    // from the shared-memory path have neither and are only detached.
    if (segment.picture != 0) {
        xcb_render_free_picture(connection, segment.picture);
    }
    if (segment.pixmap != 0) {
        xcb_free_pixmap(connection, segment.pixmap);
    }
    xcb_shm_detach(connection, segment.id);
}

std::optional<QImage> X11ScreenGrab::grab(const QRect& area) {
    if (connection == nullptr || area.isEmpty()) {
        qCDebug(lcX11, "nothing to grab: %s", connection == nullptr ? "no usable root window" : "an empty area");
        return std::nullopt;
    }
    // Each branch rereads `current`. A render failure in freeSegment can lower it to sharedMemory
    // or plain, and the matching branch below then runs within this same call.
    if (current == Method::render) {
        if (auto image = grabRendered(area)) {
            return image;
        }
    }
    if (current == Method::sharedMemory) {
        if (auto image = grabShared(area)) {
            return image;
        }
    }
    // This is also the fallback when a faster path failed for this one grab without lowering
    // `current`.
    return grabPlain(area);
}

bool X11ScreenGrab::rootHolds(const QRect& area) {
    // This costs a GetGeometry round trip on every grab, and it compares the area with the root's
    // size as it is now, not as it was at construction.
    const auto geometry = xcbReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
    return geometry != nullptr && QRect(0, 0, geometry->width, geometry->height).contains(area);
}

std::optional<QImage> X11ScreenGrab::grabRendered(const QRect& area) {
    // A null result here may come with `current` lowered, when the segment could not be attached
    // or given a pixmap.
    std::shared_ptr<Segment> segment = freeSegment(area.size());
    if (segment == nullptr) {
        return std::nullopt;
    }
    // Drawing the root window's picture into a 32-bit one makes every pixel opaque on the way.
    const auto drawn = xcb_render_composite_checked(
        connection, XCB_RENDER_PICT_OP_SRC, rootPicture, XCB_RENDER_PICTURE_NONE, segment->picture,
        static_cast<int16_t>(area.x()), static_cast<int16_t>(area.y()), 0, 0, 0, 0,
        static_cast<uint16_t>(area.width()), static_cast<uint16_t>(area.height()));
    // Waiting for the Composite's error also means the server has carried out the draw before the
    // image is built over the segment.
    if (const int error = errorOf(connection, drawn)) {
        qCWarning(lcX11, "RENDER Composite from the root window failed (X error %d)", error);
        return std::nullopt;
    }
    // RENDER draws nothing, without an error, where the area leaves the root window.
    if (!rootHolds(area)) {
        qCDebug(lcX11, "the area %dx%d+%d+%d leaves the root window", area.width(), area.height(), area.x(), area.y());
        return std::nullopt;
    }
    return imageIn(std::move(segment), area.size());
}

std::optional<QImage> X11ScreenGrab::grabShared(const QRect& area) {
    std::shared_ptr<Segment> segment = freeSegment(area.size());
    if (segment == nullptr) {
        return std::nullopt;
    }
    // The server writes the area at offset 0 of the segment; the ~0u plane mask asks for every
    // plane.
    const auto cookie = xcb_shm_get_image(connection, root, static_cast<int16_t>(area.x()),
                                          static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                          static_cast<uint16_t>(area.height()), ~0u, XCB_IMAGE_FORMAT_Z_PIXMAP,
                                          segment->id, 0);
    xcb_generic_error_t* error = nullptr;
    const auto answer = xcbReply(xcb_shm_get_image_reply(connection, cookie, &error));
    // The pixels are in shared memory only once the reply has arrived, so makeOpaque must come
    // after it.
    if (answer == nullptr) {
        qCWarning(lcX11, "MIT-SHM GetImage failed (X error %d)", takeError(error));
        return std::nullopt;
    }
    // The count is the area's pixels, for example 2,073,600 for a 1920x1080 area.
    makeOpaque(static_cast<uint32_t*>(segment->memory),
               static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()));
    return imageIn(std::move(segment), area.size());
}

std::optional<QImage> X11ScreenGrab::grabPlain(const QRect& area) {
    const auto cookie = xcb_get_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, root, static_cast<int16_t>(area.x()),
                                      static_cast<int16_t>(area.y()), static_cast<uint16_t>(area.width()),
                                      static_cast<uint16_t>(area.height()), ~0u);
    xcb_generic_error_t* error = nullptr;
    const auto answer = xcbReply(xcb_get_image_reply(connection, cookie, &error));
    if (answer == nullptr) {
        qCWarning(lcX11, "GetImage failed (X error %d)", takeError(error));
        return std::nullopt;
    }
    // For example, a 1920x1080 area needs 8,294,400 bytes; a shorter reply is refused rather than
    // read past its end.
    const size_t bytes = static_cast<size_t>(area.width()) * static_cast<size_t>(area.height()) * 4;
    if (static_cast<size_t>(xcb_get_image_data_length(answer.get())) < bytes) {
        qCWarning(lcX11, "GetImage gave %d bytes for %zu", xcb_get_image_data_length(answer.get()), bytes);
        return std::nullopt;
    }
    QImage image = opaqueImage(xcb_get_image_data(answer.get()), area.width(), area.height());
    if (image.isNull()) {
        qCWarning(lcX11, "no memory for a %dx%d image", area.width(), area.height());
        return std::nullopt;
    }
    return image;
}

std::optional<QImage> X11ScreenGrab::imageIn(std::shared_ptr<Segment> segment, QSize size) {
    // The image holds the segment until it is destroyed.
    auto* holder = new std::shared_ptr<Segment>(std::move(segment));
    QImage image(static_cast<uchar*>((*holder)->memory), size.width(), size.height(), size.width() * 4,
                 QImage::Format_RGB32, [](void* held) { delete static_cast<std::shared_ptr<Segment>*>(held); }, holder);
    if (image.isNull()) {
        qCWarning(lcX11, "no image could be made over a %dx%d segment", size.width(), size.height());
        // The holder is deleted here by hand, which hands the segment back to the pool.
        delete holder;
        return std::nullopt;
    }
    return image;
}

std::shared_ptr<X11ScreenGrab::Segment> X11ScreenGrab::freeSegment(QSize size) {
    for (const std::shared_ptr<Segment>& segment : segments) {
        // Reuse needs an exact size match and no image still holding the segment, so an 800x600
        // grab never reuses a 1024x768 segment. In render mode a reused segment that has no
        // picture is given one; if that fails, null is returned and `current` has dropped to
        // sharedMemory.
        if (segment.use_count() == 1 && segment->size == size) {
            return current != Method::render || segment->picture != 0 || attachPixmap(*segment) ? segment : nullptr;
        }
    }
    const size_t bytes = static_cast<size_t>(size.width()) * static_cast<size_t>(size.height()) * 4;
    // Mode 0600 limits the segment to this user; the server attaches it through its id.
    const int shmId = shmget(IPC_PRIVATE, bytes, IPC_CREAT | 0600);
    if (shmId < 0) {
        qCWarning(lcX11, "shmget of %zu bytes failed: %s", bytes, std::strerror(errno));
        return nullptr;
    }
    void* memory = shmat(shmId, nullptr, 0);
    // errno is saved before shmctl, which could overwrite it.
    const int attachError = errno;
    // Marked for removal at once: the kernel frees it when the last attachment goes, even if we crash.
    shmctl(shmId, IPC_RMID, nullptr);
    if (memory == reinterpret_cast<void*>(-1)) {
        qCWarning(lcX11, "shmat failed: %s", std::strerror(attachError));
        return nullptr;
    }
    auto segment = std::make_shared<Segment>();
    segment->memory = memory;
    segment->size = size;
    segment->id = xcb_generate_id(connection);
    // The attach is checked so that a refusal lowers `current` to plain at once. The new segment
    // is then dropped, which unmaps its memory.
    if (const int error =
            errorOf(connection, xcb_shm_attach_checked(connection, segment->id, static_cast<uint32_t>(shmId), 0))) {
        // A server that cannot attach our segment (a remote display, say) never will.
        qCWarning(lcX11, "MIT-SHM Attach failed (X error %d); the screen is read through GetImage from now on", error);
        current = Method::plain;
        return nullptr;
    }
    // The segment is pooled before the pixmap is tried, so a segment whose pixmap is refused still
    // serves the shared-memory path.
    segments.push_back(segment);
    if (current == Method::render && !attachPixmap(*segment)) {
        return nullptr;
    }
    return segment;
}

bool X11ScreenGrab::attachPixmap(Segment& segment) {
    const uint32_t pixmap = xcb_generate_id(connection);
    // This asks for a 32-bit pixmap on the root's screen whose pixels are the segment's bytes from
    // offset 0.
    if (const int error = errorOf(connection, xcb_shm_create_pixmap_checked(
                                                  connection, pixmap, root, static_cast<uint16_t>(segment.size.width()),
                                                  static_cast<uint16_t>(segment.size.height()), 32, segment.id, 0))) {
        // The server keeps its pixmaps out of shared memory: it writes the pixels there on request.
        qCDebug(lcX11, "MIT-SHM CreatePixmap refused (X error %d); MIT-SHM GetImage is used from now on", error);
        // `current` is lowered for good, and grab falls through to grabShared within the same
        // call.
        current = Method::sharedMemory;
        return false;
    }
    segment.pixmap = pixmap;
    segment.picture = xcb_generate_id(connection);
    // The picture uses the ARGB format, so Composite writes 32-bit opaque pixels straight into the
    // segment.
    xcb_render_create_picture(connection, segment.picture, pixmap, opaqueFormat, 0, nullptr);
    return true;
}

}  // namespace quorvel
