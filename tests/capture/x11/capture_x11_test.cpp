#include "capture/controller/capture_controller.h"
#include "capture/screen_capturer.h"
#include "platform/global_coordinates.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen_grab.h"
#include "ui/hud.h"
#include "../../support/skip_or_fail_on_ci.h"

#include <QApplication>
#include <QClipboard>
#include <QMimeData>
#include <QDir>
#include <QElapsedTimer>
#include <QImage>
#include <QProcess>
#include <QStandardPaths>
#include <QThread>
#include <QTimer>
#include <QScreen>
#include <QWidget>
#include <QWindow>

#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <optional>
#include <vector>

namespace quorvel {
namespace {

// Every pixel of the root window's picture tells where it is.
QRgb patternAt(int x, int y) { return qRgb(x & 255, y & 255, (((x >> 8) << 4) | (y >> 8)) & 255); }

// Paints the root window's background with the pattern, so that the screen shows it wherever no
// window lies.
void paintRoot() {
    xcb_connection_t* connection = x11Connection();
    const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
    const int width = screen->width_in_pixels;
    const int height = screen->height_in_pixels;
    const xcb_pixmap_t pixmap = xcb_generate_id(connection);
    xcb_create_pixmap(connection, screen->root_depth, pixmap, screen->root, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(height));
    const xcb_gcontext_t gc = xcb_generate_id(connection);
    xcb_create_gc(connection, gc, pixmap, 0, nullptr);
    constexpr int band = 16;
    std::vector<uint32_t> rows(static_cast<size_t>(width) * band);
    for (int top = 0; top < height; top += band) {
        const int count = std::min(band, height - top);
        for (int y = 0; y < count; ++y) {
            for (int x = 0; x < width; ++x) {
                rows[static_cast<size_t>(y) * width + x] = patternAt(x, top + y) & 0xffffffu;
            }
        }
        xcb_put_image(connection, XCB_IMAGE_FORMAT_Z_PIXMAP, pixmap, gc, static_cast<uint16_t>(width),
                      static_cast<uint16_t>(count), 0, static_cast<int16_t>(top), 0, screen->root_depth,
                      static_cast<uint32_t>(count * width * 4), reinterpret_cast<const uint8_t*>(rows.data()));
    }
    const uint32_t background = pixmap;
    xcb_change_window_attributes(connection, screen->root, XCB_CW_BACK_PIXMAP, &background);
    xcb_clear_area(connection, 0, screen->root, 0, 0, 0, 0);
    xcb_free_gc(connection, gc);
    xcb_free_pixmap(connection, pixmap);
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// Asks for the pointer on behalf of `connection`, which keeps whatever it was given until it goes.
XcbReply<xcb_grab_pointer_reply_t> grabPointerOnRoot(xcb_connection_t* connection) {
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    return xcbReply(xcb_grab_pointer_reply(
        connection,
        xcb_grab_pointer(connection, 0, root, 0, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC, XCB_NONE, XCB_NONE,
                         XCB_CURRENT_TIME),
        nullptr));
}

// Whether another client holds the keyboard, and the pointer unless only the keyboard is asked about: a
// connection of our own asking for them is refused. Whatever it was given goes with the connection.
bool heldElsewhere(bool keyboardOnly) {
    xcb_connection_t* probe = xcb_connect(nullptr, nullptr);
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(probe)).data->root;
    const auto pointer = grabPointerOnRoot(probe);
    const auto keyboard = xcbReply(xcb_grab_keyboard_reply(
        probe, xcb_grab_keyboard(probe, 0, root, XCB_CURRENT_TIME, XCB_GRAB_MODE_ASYNC, XCB_GRAB_MODE_ASYNC),
        nullptr));
    const bool pointerHeld = pointer != nullptr && pointer->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    const bool held = (keyboardOnly || pointerHeld) && keyboard != nullptr &&
                      keyboard->status == XCB_GRAB_STATUS_ALREADY_GRABBED;
    xcb_disconnect(probe);
    return held;
}

bool inputHeldElsewhere() { return heldElsewhere(false); }

// Keeps the event loop running until `done` holds or thirty seconds pass (a loaded machine is slow).
bool pumpUntil(const std::function<bool()>& done) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > 30000) {
            return false;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
    return true;
}


// A window of another client, which the window manager frames: a solid colour, so that its pixels show
// where it lies in a capture.
class ForeignWindow {
public:
    static constexpr uint32_t colour = 0x2a7f3c;

    ForeignWindow(QRect placement) : connection(xcb_connect(nullptr, nullptr)) {
        const xcb_screen_t* screen = xcb_setup_roots_iterator(xcb_get_setup(connection)).data;
        window = xcb_generate_id(connection);
        const uint32_t values[] = {colour};
        xcb_create_window(connection, XCB_COPY_FROM_PARENT, window, screen->root,
                          static_cast<int16_t>(placement.x()), static_cast<int16_t>(placement.y()),
                          static_cast<uint16_t>(placement.width()), static_cast<uint16_t>(placement.height()), 0,
                          XCB_WINDOW_CLASS_INPUT_OUTPUT, screen->root_visual, XCB_CW_BACK_PIXEL, values);
        // Placed where asked, as a program that remembers its place does.
        std::array<uint32_t, 18> hints{};
        hints[0] = 1 | 2 | 4 | 8;  // USPosition | USSize | PPosition | PSize
        hints[1] = static_cast<uint32_t>(placement.x());
        hints[2] = static_cast<uint32_t>(placement.y());
        hints[3] = static_cast<uint32_t>(placement.width());
        hints[4] = static_cast<uint32_t>(placement.height());
        xcb_change_property(connection, XCB_PROP_MODE_REPLACE, window, XCB_ATOM_WM_NORMAL_HINTS,
                            XCB_ATOM_WM_SIZE_HINTS, 32, static_cast<uint32_t>(hints.size()), hints.data());
        xcb_map_window(connection, window);
        xcb_flush(connection);
    }
    ~ForeignWindow() { xcb_disconnect(connection); }

    // The frame the window manager put around the window, as the window manager's own window: what a
    // capture of the window must hold. None until the window is framed and shown.
    std::optional<QRect> frame() const {
        const auto tree = xcbReply(xcb_query_tree_reply(connection, xcb_query_tree(connection, window), nullptr));
        if (tree == nullptr || tree->parent == tree->root) {
            return std::nullopt;
        }
        const auto attributes = xcbReply(
            xcb_get_window_attributes_reply(connection, xcb_get_window_attributes(connection, window), nullptr));
        const auto geometry =
            xcbReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, tree->parent), nullptr));
        if (attributes == nullptr || attributes->map_state != XCB_MAP_STATE_VIEWABLE || geometry == nullptr) {
            return std::nullopt;
        }
        const int border = geometry->border_width;
        return QRect(geometry->x, geometry->y, geometry->width + 2 * border, geometry->height + 2 * border);
    }

    // Where the window's own pixels are inside its frame.
    QPoint inset() const {
        const auto origin = xcbReply(xcb_translate_coordinates_reply(
            connection,
            xcb_translate_coordinates(connection, window, xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root,
                                      0, 0),
            nullptr));
        return QPoint(origin->dst_x, origin->dst_y) - frame()->topLeft();
    }

private:
    xcb_connection_t* connection;
    xcb_window_t window = XCB_NONE;
};

class CaptureX11Test : public ::testing::Test {
protected:
    static void SetUpTestSuite() { paintRoot(); }

    void TearDown() override {
        for (QProcess* process : processes) {
            process->waitForFinished(5000);
            delete process;
        }
        CaptureController::shared().destCancel();
        pumpUntil([] { return !CaptureController::shared().isBusy(); });
    }

    // Starts an X tool without waiting for it: our own event loop must keep running meanwhile.
    QProcess* start(const QString& program, const QStringList& arguments) {
        auto* process = new QProcess;
        process->start(program, arguments);
        processes.push_back(process);
        return process;
    }
    bool finish(QProcess* process) {
        return pumpUntil([process] { return process->state() == QProcess::NotRunning; }) &&
               process->exitStatus() == QProcess::NormalExit && process->exitCode() == 0;
    }

    // Sends `keys` once the destination menu has opened (its modal loop runs inside ours).
    void pressWhenMenuOpens(const QString& keys) {
        auto* poll = new QTimer;
        QObject::connect(poll, &QTimer::timeout, [this, poll, keys] {
            if (QApplication::activePopupWidget() != nullptr) {
                poll->stop();
                poll->deleteLater();
                start("xdotool", {"key", keys});
            }
        });
        poll->start(20);
    }

    // A region capture up to the moment its overlays hold the pointer and keyboard.
    void startRegionCapture() {
        CaptureController::shared().startRegionCapture();
        waitForOverlayGrab();
    }

    void waitForOverlayGrab() {
        CaptureController& controller = CaptureController::shared();
        ASSERT_TRUE(pumpUntil([&controller] {
            SelectionOverlayController* overlay = controller.currentOverlay();
            return overlay != nullptr && !overlay->windows().empty() &&
                   overlay->windows().front()->windowHandle()->isExposed();
        }));
        // The grab is retried until the server has mapped the window.
        ASSERT_TRUE(pumpUntil(inputHeldElsewhere));
    }

    static void expectPattern(const QImage& image, QPoint origin) {
        int mismatches = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                mismatches += (image.pixel(x, y) & 0xffffffu) != (patternAt(origin.x() + x, origin.y() + y) & 0xffffffu);
            }
        }
        EXPECT_EQ(mismatches, 0);
    }

    // A window capture of `window`, by the hot key's way or by a click in the overlay, its pixels sent
    // to the clipboard and read back by another client.
    void expectWindowCaptured(const ForeignWindow& window, QSize clientSize, bool byClick) {
        std::optional<QRect> frame;
        ASSERT_TRUE(pumpUntil([&] { return (frame = window.frame()).has_value(); }));
        const QPoint centre = frame->center();
        ASSERT_TRUE(finish(start("xdotool", {"mousemove", QString::number(centre.x()), QString::number(centre.y())})));
        QGuiApplication::clipboard()->clear();
        pressWhenMenuOpens("ctrl+c");
        if (byClick) {
            CaptureController::shared().startWindowPick();
            ASSERT_TRUE(pumpUntil([] { return CaptureController::shared().currentOverlay() != nullptr; }));
            waitForOverlayGrab();
            ASSERT_TRUE(finish(start("xdotool", {"click", "1"})));
        } else {
            CaptureController::shared().startWindowCapture();
        }
        ASSERT_TRUE(pumpUntil([] { return QGuiApplication::clipboard()->mimeData()->hasFormat(QStringLiteral("image/png")); }));
        QProcess* paste = start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
        ASSERT_TRUE(finish(paste));
        const QImage pasted = QImage::fromData(paste->readAllStandardOutput(), "PNG");
        ASSERT_EQ(pasted.size(), frame->size());
        const QRect client(window.inset(), clientSize);
        int outside = 0;
        for (int y = 0; y < pasted.height(); ++y) {
            for (int x = 0; x < pasted.width(); ++x) {
                const bool isColour = (pasted.pixel(x, y) & 0xffffffu) == ForeignWindow::colour;
                outside += client.contains(x, y) != isColour;
            }
        }
        // The window's pixels fill its place, and the frame around it is the window manager's.
        EXPECT_EQ(outside, 0);
    }

    std::vector<QProcess*> processes;
};

int rootWidth() {
    xcb_connection_t* connection = x11Connection();
    const xcb_window_t root = xcb_setup_roots_iterator(xcb_get_setup(connection)).data->root;
    const auto geometry = xcbReply(xcb_get_geometry_reply(connection, xcb_get_geometry(connection, root), nullptr));
    return geometry->width;
}

// Every pixel as the screen shows it, with the byte the server leaves unused set to opaque.
void expectOpaquePattern(const QImage& image, QPoint origin) {
    int mismatches = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            mismatches += row[x] != patternAt(origin.x() + x, origin.y() + y);
        }
    }
    EXPECT_EQ(mismatches, 0);
}

TEST_F(CaptureX11Test, EachGrabMethodGivesTheOpaquePixelsAndKeepsImagesApart) {
    using Method = X11ScreenGrab::Method;
    for (const Method method : {Method::render, Method::sharedMemory, Method::plain}) {
        SCOPED_TRACE(static_cast<int>(method));
        X11ScreenGrab grab(x11Connection(), method);
        ASSERT_EQ(grab.method(), method);
        // An odd width and height, so that no row or pass ends on a pair of pixels.
        const QRect first(3, 5, 301, 97);
        const std::optional<QImage> kept = grab.grab(first);
        ASSERT_TRUE(kept);
        EXPECT_EQ(kept->format(), QImage::Format_RGB32);
        // A grab of the same size while the first image lives must not write into its pixels.
        const std::optional<QImage> second = grab.grab(first.translated(40, 300));
        ASSERT_TRUE(second);
        expectOpaquePattern(*kept, first.topLeft());
        expectOpaquePattern(*second, first.topLeft() + QPoint(40, 300));
        EXPECT_FALSE(grab.grab(QRect(QPoint(rootWidth() - 100, 0), first.size())));
    }
}

TEST_F(CaptureX11Test, RegionDraggedThenCopiedByKey) {
    startRegionCapture();
    pressWhenMenuOpens("ctrl+c");
    QProcess* drag = start("xdotool", {"mousemove", "100", "200", "mousedown", "1", "mousemove", "180", "260",
                                       "mousemove", "300", "400", "mouseup", "1"});
    ASSERT_TRUE(finish(drag));
    ASSERT_TRUE(pumpUntil([] { return HUD::window() != nullptr; }));
    EXPECT_FALSE(CaptureController::shared().pendingResult());

    // Another client reads the clipboard, which our event loop serves.
    QProcess* paste = start("xclip", {"-selection", "clipboard", "-t", "image/png", "-o"});
    ASSERT_TRUE(finish(paste));
    const QImage pasted = QImage::fromData(paste->readAllStandardOutput(), "PNG");
    ASSERT_EQ(pasted.size(), QSize(200, 200));
    expectPattern(pasted, {100, 200});
}

// Another client may hold the pointer for a moment just as the overlay comes up (a button pressed over
// it, or a tool that checks for grabs by taking them): the overlay takes it as soon as it is let go.
TEST_F(CaptureX11Test, ThePointerIsTakenOnceAnotherClientLetsItGo) {
    xcb_connection_t* holder = xcb_connect(nullptr, nullptr);
    const auto held = grabPointerOnRoot(holder);
    ASSERT_TRUE(held != nullptr && held->status == XCB_GRAB_STATUS_SUCCESS);
    CaptureController::shared().startRegionCapture();
    // The overlay is up and has the keyboard; the pointer is still the other client's.
    const bool keyboardTaken = pumpUntil([] { return heldElsewhere(true); });
    xcb_disconnect(holder);
    ASSERT_TRUE(keyboardTaken);
    EXPECT_TRUE(pumpUntil(inputHeldElsewhere));
    ASSERT_TRUE(finish(start("xdotool", {"key", "Escape"})));
    EXPECT_TRUE(pumpUntil([] { return !CaptureController::shared().isBusy(); }));
}

TEST_F(CaptureX11Test, EscapeAndRightClickCancel) {
    for (const QStringList& gesture : {QStringList{"key", "Escape"}, QStringList{"mousemove", "50", "50", "click", "3"}}) {
        startRegionCapture();
        ASSERT_TRUE(finish(start("xdotool", gesture)));
        ASSERT_TRUE(pumpUntil([] { return !CaptureController::shared().isBusy(); })) << gesture.join(' ').toStdString();
        EXPECT_EQ(CaptureController::shared().currentOverlay(), nullptr);
        EXPECT_FALSE(CaptureController::shared().pendingResult());
    }
}

TEST_F(CaptureX11Test, SpaceTakesTheWholeDisplayWithoutOurOwnToast) {
    // A toast of ours on the screen must not end up in the picture.
    HUD::show(QStringLiteral("in the way"), GlobalCoordinates::fromQt(QPointF(400, 400)));
    ASSERT_TRUE(pumpUntil([] { return HUD::window() != nullptr && HUD::window()->windowHandle()->isExposed(); }));

    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const int before = static_cast<int>(QDir(desktop).entryList(QDir::Files).size());
    startRegionCapture();
    pressWhenMenuOpens("ctrl+d");
    ASSERT_TRUE(finish(start("xdotool", {"key", "space"})));
    ASSERT_TRUE(pumpUntil([&] { return QDir(desktop).entryList(QDir::Files).size() > before; }));
    const QStringList files = QDir(desktop).entryList(QDir::Files, QDir::Time);
    const QImage saved(QDir(desktop).filePath(files.front()));
    const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
    ASSERT_EQ(saved.size(), screen);
    expectPattern(saved, {0, 0});
}

TEST_F(CaptureX11Test, TheWindowUnderThePointerIsTakenWithItsFrameAndTheDesktopGivesTheDisplay) {
    const QSize clientSize(401, 303);
    {
        const ForeignWindow window(QRect(QPoint(700, 400), clientSize));
        for (const bool byClick : {false, true}) {
            SCOPED_TRACE(byClick ? "picked by a click" : "under the pointer");
            expectWindowCaptured(window, clientSize, byClick);
        }
    }
    // Over the desktop itself there is no window: the display is taken.
    ASSERT_TRUE(finish(start("xdotool", {"mousemove", "30", "1400"})));
    pressWhenMenuOpens("Escape");
    CaptureController::shared().startWindowCapture();
    ASSERT_TRUE(pumpUntil([] { return CaptureController::shared().pendingResult().has_value(); }));
    const CaptureResult& result = *CaptureController::shared().pendingResult();
    EXPECT_EQ(result.image.size(), QGuiApplication::primaryScreen()->geometry().size());
    expectPattern(result.image, {0, 0});
}

TEST_F(CaptureX11Test, FullScreenCaptureSavedToTheDesktop) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const int before = static_cast<int>(QDir(desktop).entryList(QDir::Files).size());
    ASSERT_TRUE(finish(start("xdotool", {"mousemove", "700", "500"})));
    CaptureController::shared().startFullScreenCapture();
    pressWhenMenuOpens("ctrl+d");
    ASSERT_TRUE(pumpUntil([&] { return QDir(desktop).entryList(QDir::Files).size() > before; }));
    const QStringList files = QDir(desktop).entryList(QDir::Files, QDir::Time);
    const QImage saved(QDir(desktop).filePath(files.front()));
    ASSERT_EQ(saved.size(), QGuiApplication::primaryScreen()->geometry().size());
    // The pointer is never in the picture.
    expectPattern(saved, {0, 0});
}

}  // namespace
}  // namespace quorvel

namespace quorvel {
namespace {

// Runs under run-in-x11-session --two-displays with QT_SCREEN_SCALE_FACTORS "1;2": a 1600 × 1200
// monitor at scale 1 with a 1280 × 1024 one at scale 2 to its right.
TEST_F(CaptureX11Test, TwoDisplaysWithDifferentScales) {
    if (QGuiApplication::screens().size() < 2) {
        QUORVEL_SKIP_OR_FAIL_ON_CI("needs two monitors: run under run-in-x11-session --two-displays");
    }
    auto outcome = ScreenCapturer::captureAllDisplays();
    ASSERT_TRUE(std::holds_alternative<std::vector<DisplayShot>>(outcome));
    const auto& shots = std::get<std::vector<DisplayShot>>(outcome);
    ASSERT_EQ(shots.size(), 2u);
    EXPECT_EQ(shots[0].image.size(), QSize(1600, 1200));
    EXPECT_EQ(shots[0].scale, 1);
    EXPECT_EQ(shots[1].image.size(), QSize(1280, 1024));
    EXPECT_EQ(shots[1].scale, 2);
    EXPECT_EQ(shots[1].frame, (Rect{1600, 1200 - 512, 640, 512}));
    expectPattern(shots[0].image, {0, 0});
    expectPattern(shots[1].image, {1600, 0});

    // A selection on each display, the menu dismissed so that the capture stays pending. Positions
    // are the server's device pixels.
    struct Case {
        QStringList drag;
        double scale;
        QPoint patternOrigin;
    };
    for (const Case& c : {Case{{"100", "100", "200", "200"}, 1, {100, 100}},
                          Case{{"1700", "100", "1800", "200"}, 2, {1700, 100}}}) {
        startRegionCapture();
        pressWhenMenuOpens("Escape");
        ASSERT_TRUE(finish(start("xdotool", {"mousemove", c.drag[0], c.drag[1], "mousedown", "1", "mousemove",
                                             c.drag[2], c.drag[3], "mouseup", "1"})));
        ASSERT_TRUE(pumpUntil([] { return CaptureController::shared().pendingResult().has_value(); }));
        const CaptureResult& result = *CaptureController::shared().pendingResult();
        EXPECT_EQ(result.scale, c.scale);
        EXPECT_EQ(result.image.size(), QSize(100, 100));
        expectPattern(result.image, c.patternOrigin);
        CaptureController::shared().destCancel();
    }

    // A window on the display at scale 2 keeps every one of its device pixels.
    const QSize clientSize(300, 200);
    const ForeignWindow window(QRect(QPoint(1900, 300), clientSize));
    expectWindowCaptured(window, clientSize, false);
}

}  // namespace
}  // namespace quorvel
