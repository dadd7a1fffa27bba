// What the end-to-end scripts cannot do with the X tools alone:
//
//   e2e_screen paint-root            fill the root window with a picture in which every pixel differs
//   e2e_screen compare FILE|- X Y [LEFT TOP WIDTH HEIGHT]
//                                    compare an image with the picture from (X, Y) on; prints
//                                    "WIDTHxHEIGHT MISMATCHES [LEFT TOP RIGHT BOTTOM]", the box of the
//                                    differing pixels in image coordinates, right and bottom inclusive.
//                                    With a part, only that part of the image, compared with the picture
//                                    from (X + LEFT, Y + TOP) on
//   e2e_screen picture FILE X Y W H  write the W × H part of the picture from (X, Y) on as a PNG file
//   e2e_screen wait-grab [SECONDS]   wait until another client holds both pointer and keyboard
//   e2e_screen show                  show the picture from (0, 0) on in a full-screen window until ended,
//                                    where the desktop shows no background of ours (KWin without Plasma)
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QImageReader>
#include <QPainter>
#include <QRect>
#include <QRasterWindow>

#include <xcb/xcb.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <thread>

namespace {

// Low bytes of x and y in red and green, their high bits in blue: unique up to 4096 × 4096.
uint32_t pictureAt(int x, int y) {
    return (static_cast<uint32_t>(x & 255) << 16) | (static_cast<uint32_t>(y & 255) << 8) |
           static_cast<uint32_t>(((x >> 8) << 4 | (y >> 8)) & 255);
}

struct Connection {
    Connection() : connection(xcb_connect(nullptr, nullptr)) {}
    ~Connection() { xcb_disconnect(connection); }
    bool ok() const { return xcb_connection_has_error(connection) == 0; }
    xcb_screen_t* screen() const { return xcb_setup_roots_iterator(xcb_get_setup(connection)).data; }
    xcb_connection_t* connection;
};

int paintRoot() {
    Connection x;
    if (!x.ok()) {
        std::fprintf(stderr, "e2e_screen: no X display\n");
        return 1;
    }
    xcb_screen_t* screen = x.screen();
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    const xcb_pixmap_t pixmap = xcb_generate_id(x.connection);
    xcb_create_pixmap(x.connection, screen->root_depth, pixmap, screen->root, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height));
    const xcb_gcontext_t gc = xcb_generate_id(x.connection);
    xcb_create_gc(x.connection, gc, pixmap, 0, nullptr);
    // One row per request keeps every request far below the server's size limit.
    std::unique_ptr<uint32_t[]> row(new uint32_t[static_cast<size_t>(width)]);
    for (int y = 0; y < height; ++y) {
        for (int column = 0; column < width; ++column) {
            row[static_cast<size_t>(column)] = pictureAt(column, y);
        }
        xcb_put_image(x.connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(width), 1, 0,
                      static_cast<int16_t>(y), 0, screen->root_depth, static_cast<uint32_t>(width * 4),
                      reinterpret_cast<const uint8_t*>(row.get()));
    }
    // The root keeps its background after this client has gone.
    xcb_change_window_attributes(x.connection, screen->root, XCB_CW_BACK_PIXMAP, &pixmap);
    xcb_clear_area(x.connection, 0, screen->root, 0, 0, 0, 0);
    xcb_free_gc(x.connection, gc);
    xcb_free_pixmap(x.connection, pixmap);
    std::free(xcb_get_input_focus_reply(x.connection, xcb_get_input_focus(x.connection), nullptr));
    return 0;
}

int compare(const char* file, int originX, int originY, const QRect& part) {
    QFile input;
    const bool opened = std::strcmp(file, "-") == 0 ? input.open(stdin, QIODevice::ReadOnly)
                                                    : (input.setFileName(QString::fromLocal8Bit(file)),
                                                       input.open(QIODevice::ReadOnly));
    QImage image;
    if (opened) {
        QImageReader reader(&input);
        image = reader.read();
    }
    if (image.isNull()) {
        std::fprintf(stderr, "e2e_screen: %s holds no image\n", file);
        return 1;
    }
    if (part.isValid()) {
        image = image.copy(part);
        originX += part.left();
        originY += part.top();
    }
    long mismatches = 0;
    int left = image.width(), top = image.height(), right = -1, bottom = -1;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if ((image.pixel(x, y) & 0xffffffu) != pictureAt(originX + x, originY + y)) {
                ++mismatches;
                left = std::min(left, x);
                top = std::min(top, y);
                right = std::max(right, x);
                bottom = std::max(bottom, y);
            }
        }
    }
    std::printf("%dx%d %ld", image.width(), image.height(), mismatches);
    if (mismatches > 0) {
        std::printf(" %d %d %d %d", left, top, right, bottom);
    }
    std::printf("\n");
    return 0;
}

int writePicture(const char* file, int originX, int originY, int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixel(x, y, pictureAt(originX + x, originY + y));
        }
    }
    return image.save(QString::fromLocal8Bit(file), "PNG") ? 0 : 1;
}

// Which of the two another client holds: this client's own requests for them are refused.
struct Held {
    bool keyboard = false;
    bool pointer = false;
};

Held grabbedByAnother(const Connection& x) {
    const xcb_window_t root = x.screen()->root;
    xcb_grab_keyboard_reply_t* keyboard = xcb_grab_keyboard_reply(
        x.connection,
        xcb_grab_keyboard(x.connection, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr);
    const bool keyboardTaken = keyboard != nullptr && keyboard->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (keyboard != nullptr && keyboard->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_keyboard(x.connection, XCB_CURRENT_TIME);
    }
    std::free(keyboard);
    xcb_grab_pointer_reply_t* pointer = xcb_grab_pointer_reply(
        x.connection,
        xcb_grab_pointer(x.connection, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr);
    const bool pointerTaken = pointer != nullptr && pointer->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    if (pointer != nullptr && pointer->status == XCB_GRAB_STATUS_SUCCESS) {
        xcb_ungrab_pointer(x.connection, XCB_CURRENT_TIME);
    }
    std::free(pointer);
    xcb_flush(x.connection);
    return {keyboardTaken, pointerTaken};
}

int waitGrab(double seconds) {
    Connection x;
    if (!x.ok()) {
        std::fprintf(stderr, "e2e_screen: no X display\n");
        return 1;
    }
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    for (Held held = grabbedByAnother(x); !held.keyboard || !held.pointer; held = grabbedByAnother(x)) {
        if (std::chrono::steady_clock::now() > deadline) {
            // Which one is missing tells a key press that never arrived from a grab that half failed.
            std::fprintf(stderr,
                         "e2e_screen: nobody grabbed pointer and keyboard within %g s (keyboard %s, pointer %s)\n",
                         seconds, held.keyboard ? "held" : "free", held.pointer ? "held" : "free");
            return 1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    return 0;
}

// The picture at the window's device pixels, its top-left corner at the picture's (0, 0).
class PictureWindow : public QRasterWindow {
protected:
    void paintEvent(QPaintEvent*) override {
        const QSize pixels = size() * devicePixelRatio();
        if (shown.size() != pixels) {
            shown = QImage(pixels, QImage::Format_RGB32);
            for (int y = 0; y < pixels.height(); ++y) {
                auto* row = reinterpret_cast<uint32_t*>(shown.scanLine(y));
                for (int x = 0; x < pixels.width(); ++x) {
                    row[x] = 0xff000000u | pictureAt(x, y);
                }
            }
            shown.setDevicePixelRatio(devicePixelRatio());
        }
        QPainter(this).drawImage(0, 0, shown);
    }

private:
    QImage shown;
};

int showPicture(int argc, char** argv) {
    QGuiApplication application(argc, argv);
    PictureWindow window;
    window.showFullScreen();
    return application.exec();
}

}  // namespace

int main(int argc, char** argv) {
    const std::string command = argc > 1 ? argv[1] : "";
    if (command == "paint-root" && argc == 2) {
        return paintRoot();
    }
    if (command == "compare" && (argc == 5 || argc == 9)) {
        const QRect part = argc == 9 ? QRect(std::atoi(argv[5]), std::atoi(argv[6]), std::atoi(argv[7]), std::atoi(argv[8]))
                                     : QRect();
        return compare(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), part);
    }
    if (command == "picture" && argc == 7) {
        return writePicture(argv[2], std::atoi(argv[3]), std::atoi(argv[4]), std::atoi(argv[5]), std::atoi(argv[6]));
    }
    if (command == "wait-grab" && argc <= 3) {
        return waitGrab(argc == 3 ? std::atof(argv[2]) : 60);
    }
    if (command == "show" && argc == 2) {
        return showPicture(argc, argv);
    }
    std::fprintf(stderr, "usage: e2e_screen paint-root | compare FILE|- X Y [LEFT TOP WIDTH HEIGHT] | picture FILE X Y W H | wait-grab [SECONDS] | show\n");
    return 2;
}
