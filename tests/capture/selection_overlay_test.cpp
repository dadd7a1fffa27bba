/*
 * Exercises the selection overlay at three levels: a bare OverlayView driven by gestures or Qt
 * events, cropSelection turning a shot and a selection into a CaptureResult, and
 * SelectionOverlayController spreading one capture over overlay windows for several displays.
 * Every shot comes from patternShot, whose pixel colours encode their own coordinates, so the
 * first pixel of a crop shows where it was cut. Views report through onSelect and onCancel into
 * Reports, while a controller reports once through the completion given to begin. Later tests
 * check that a finished controller ignores stale views, and that the next controller keeps the
 * same windows while the display frames match but drops them when the layout changes.
 */
#include "capture/overlay_view.h"
#include "capture/overlay_window_pool.h"
#include "capture/selection_overlay.h"
#include "platform/global_coordinates.h"

#include <QApplication>
#include <QBackingStore>
#include <QEnterEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPointer>

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <vector>

namespace quorvel {
namespace {

// A shot whose pixels tell their own position: red = x, green = y (mod 256).
DisplayShot patternShot(Rect frame, double scale) {
    // Size in device pixels: a 400 × 300 frame at scale 2 gives an 800 × 600 image; fractional
    // products are cut toward zero.
    QImage image(static_cast<int>(frame.width * scale), static_cast<int>(frame.height * scale), QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // Channels wrap every 256 pixels, so checks on a far pixel use the same modulo, as 538
            // % 256 below.
            image.setPixel(x, y, qRgb(x % 256, y % 256, 0));
        }
    }
    return {1, image, frame, scale, nullptr};
}

// What a view reported.
struct Reports {
    std::vector<Rect> selections;
    int cancels = 0;
};

// Both lambdas hold `reports` by reference, so it must outlive every event that can still reach
// the view.
void listen(OverlayView& view, Reports& reports) {
    view.onSelect = [&reports](Rect r) { reports.selections.push_back(r); };
    view.onCancel = [&reports] { ++reports.cancels; };
}

TEST(OverlayViewTest, GesturesSelectOrCancel) {
    struct Case {
        const char* name;
        std::vector<Point> path;  // down, drags…, up
        std::optional<Rect> selected;
        // Windows a click can pick, topmost first.
        std::vector<Rect> windows = {};
    };
    // The second window covers the first, so only their order decides which one a click in the
    // overlap picks.
    const std::vector<Rect> windows{{20, 20, 100, 50}, {0, 0, 200, 200}};
    // The release point is the final corner: in the up-left case the last drag is at (20, 30) but
    // the release at (20, 25) gives height 60 − 25 = 35. A selection past the 400-point view is
    // reported unclipped, and a move of (1, 2) over a window still counts as a click on it.
    const std::vector<Case> cases{
        {"a click without a drag", {{10, 10}, {10, 10}}, std::nullopt},
        {"a drag of 2 × 50 points", {{10, 10}, {12, 60}, {12, 60}}, std::nullopt},
        {"a drag of exactly 3 × 3 points", {{10, 10}, {13, 13}, {13, 13}}, Rect{10, 10, 3, 3}},
        {"a drag up and to the left", {{50, 60}, {20, 30}, {20, 25}}, Rect{20, 25, 30, 35}},
        {"a drag past the view's edge", {{380, 10}, {450, 90}, {450, 90}}, Rect{380, 10, 70, 80}},
        {"a click on the topmost of two windows", {{30, 30}, {30, 30}}, windows[0], windows},
        {"a click on the window below", {{150, 30}, {150, 30}}, windows[1], windows},
        {"a click on the desktop", {{300, 250}, {300, 250}}, std::nullopt, windows},
        {"a drag over windows", {{30, 30}, {60, 70}, {60, 70}}, Rect{30, 30, 30, 40}, windows},
        {"a slip of the click on a window", {{30, 30}, {31, 32}, {31, 32}}, windows[0], windows},
    };
    for (const Case& c : cases) {
        OverlayView view(patternShot({0, 0, 400, 300}, 1));
        Reports reports;
        listen(view, reports);
        // Windows become pickable only after setWindows and a pointer move onto the press point;
        // cases without windows skip both.
        if (!c.windows.empty()) {
            view.setWindows(c.windows, {390, 290});
            view.pointerMoved(c.path.front());
        }
        view.buttonDown(c.path.front());
        // The first point is the press and the last the release; only points strictly between are
        // sent as drags, so a two-point path has none.
        for (std::size_t i = 1; i + 1 < c.path.size(); ++i) {
            view.dragged(c.path[i]);
        }
        view.buttonUp(c.path.back());
        // Each case either selects exactly once with no cancel, or cancels exactly once with no
        // selection.
        if (c.selected) {
            ASSERT_EQ(reports.selections.size(), 1u) << c.name;
            EXPECT_EQ(reports.selections[0], *c.selected) << c.name;
            EXPECT_EQ(reports.cancels, 0) << c.name;
        } else {
            EXPECT_TRUE(reports.selections.empty()) << c.name;
            EXPECT_EQ(reports.cancels, 1) << c.name;
        }
    }
}

TEST(OverlayViewTest, KeysAndRightClick) {
    // At scale 2, Space must report the whole view in points, 400 × 300, not its 800 × 600 pixels.
    OverlayView view(patternShot({0, 0, 400, 300}, 2));
    Reports reports;
    listen(view, reports);

    QKeyEvent space(QEvent::KeyPress, Qt::Key_Space, Qt::NoModifier, QStringLiteral(" "));
    QApplication::sendEvent(&view, &space);
    ASSERT_EQ(reports.selections.size(), 1u);
    EXPECT_EQ(reports.selections[0], (Rect{0, 0, 400, 300}));

    QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
    QApplication::sendEvent(&view, &escape);
    // Escape and then this right press each count as one cancel, hence two.
    QMouseEvent right(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::RightButton, Qt::RightButton,
                      Qt::NoModifier);
    QApplication::sendEvent(&view, &right);
    EXPECT_EQ(reports.cancels, 2);

    // Other keys are left to others.
    EXPECT_FALSE(view.keyDown(OverlayView::keyCode(Qt::Key_A)));
    // Besides returning false for a key it does not handle, the view reports nothing for it.
    EXPECT_EQ(reports.cancels, 2);
    EXPECT_EQ(reports.selections.size(), 1u);
}

TEST(OverlayViewTest, MouseEventsArriveInBottomLeftViewCoordinates) {
    OverlayView view(patternShot({0, 0, 400, 300}, 1));
    Reports reports;
    listen(view, reports);
    const auto send = [&view](QEvent::Type type, QPointF at, Qt::MouseButtons buttons) {
        QMouseEvent event(type, at, at, Qt::LeftButton, buttons, Qt::NoModifier);
        QApplication::sendEvent(&view, &event);
    };
    // Qt positions run down from the top of the 300-point view; the view flips them, so (10, 290)
    // becomes (10, 10) and (60, 250) becomes (60, 50), a 50 × 40 selection.
    send(QEvent::MouseButtonPress, {10, 290}, Qt::LeftButton);
    send(QEvent::MouseMove, {60, 250}, Qt::LeftButton);
    send(QEvent::MouseButtonRelease, {60, 250}, Qt::NoButton);
    ASSERT_EQ(reports.selections.size(), 1u);
    EXPECT_EQ(reports.selections[0], (Rect{10, 10, 50, 40}));
}

// Moves repaint only what they change; what the window then holds must be what a repaint of the
// whole view shows.
TEST(OverlayViewTest, MovesLeaveTheWindowAsAWholeRepaintWouldDrawIt) {
    // A real shown window with a backing store, so partial repaints land somewhere they can be
    // read back.
    OverlayWindow window(patternShot({0, 0, 400, 300}, 1));
    OverlayView* view = window.view();
    window.show();
    // Flushes pending paints first, then reads what the backing store holds in the same format as
    // the reference image.
    const auto shown = [&window] {
        QCoreApplication::processEvents();
        return static_cast<const QImage*>(window.backingStore()->paintDevice())->convertToFormat(QImage::Format_RGB32);
    };
    // Lets the first full paint land before any step is compared.
    shown();
    struct Step {
        const char* name;
        std::function<void()> move;
    };
    const std::vector<Step> steps{
        {"the pointer moves", [view] { view->pointerMoved({50, 50}); }},
        {"the pointer crosses the hint", [view] { view->pointerMoved({200, 70}); }},
        {"the button goes down", [view] { view->buttonDown({100, 100}); }},
        {"the selection grows", [view] { view->dragged({300, 250}); }},
        {"the selection shrinks", [view] { view->dragged({130, 120}); }},
        {"the drag crosses the anchor", [view] { view->dragged({20, 15}); }},
        {"the label moves inside at the edge", [view] { view->dragged({398, 298}); }},
        // Where windows can be picked, the one under the pointer is lit as a selection would be.
        {"the next capture can pick windows",
         [view] {
             // A new shot and window list arrive while the window is shown, as when a following
             // capture reuses it.
             view->setShot(patternShot({0, 0, 400, 300}, 1));
             view->setWindows({{40, 40, 120, 90}}, {300, 250});
         }},
        {"the pointer enters a window", [view] { view->pointerMoved({60, 60}); }},
        {"the pointer leaves it", [view] { view->pointerMoved({250, 60}); }},
        {"the button goes down on a window", [view] { view->buttonDown({50, 50}); }},
        {"a drag begins", [view] { view->dragged({90, 100}); }},
    };
    for (const Step& step : steps) {
        step.move();
        // view->grab() renders the whole view afresh, so any area a step changed but did not mark
        // for repaint shows up as a difference.
        EXPECT_TRUE(shown() == view->grab().toImage().convertToFormat(QImage::Format_RGB32)) << step.name;
    }
}

TEST(CropSelectionTest, WorkedExample) {
    // A frame left of and above the origin at scale 2 tests both the global offset and the
    // point-to-pixel conversion.
    const DisplayShot shot = patternShot({-800, 100, 800, 500}, 2);
    const std::optional<CaptureResult> result = cropSelection(shot, {100.3, 200.6, 50.4, 30.2});
    ASSERT_TRUE(result);
    EXPECT_EQ(result->image.size(), QSize(101, 60));
    // The first pixel shows where the cut began: column 200 = floor(2 × 100.3), and row 1000 − 2 ×
    // (200.6 + 30.2) = 538.4, floored to 538, green wrapped to 538 % 256.
    EXPECT_EQ(result->image.pixel(0, 0), qRgb(200, 538 % 256, 0));
    EXPECT_EQ(result->scale, 2);
    // The global rectangle is the selection offset by the frame: −800 + 100.3 = −699.7 and 100 +
    // 200.6 = 300.6.
    EXPECT_DOUBLE_EQ(result->globalRect.x, -699.7);
    EXPECT_DOUBLE_EQ(result->globalRect.y, 300.6);
    // A selection starting at x 900 lies wholly past the 800-point frame, so there is nothing to
    // crop.
    EXPECT_FALSE(cropSelection(shot, {900, 10, 50, 50}));
}

// Drives a controller over two side-by-side displays on the offscreen screen.
class SelectionOverlayControllerTest : public ::testing::Test {
protected:
    // Left display at scale 1 and right display at rightScale, each 400 × 800 points; the
    // completion counts its calls and keeps the last result.
    void begin(double rightScale = 1) {
        controller.begin({patternShot({0, 0, 400, 800}, 1), patternShot({400, 0, 400, 800}, rightScale)},
                         [this](std::optional<CaptureResult> result) {
                             ++completions;
                             outcome = std::move(result);
                         });
        ASSERT_EQ(controller.windows().size(), 2u);
    }

    // Events go to the first overlay's view, as under X11's single grab; positions are Qt global ones.
    void mouse(QEvent::Type type, QPointF global, Qt::MouseButton button, Qt::MouseButtons buttons) {
        OverlayView* receiver = controller.windows().front()->view();
        // Every event reaches the first view, with a local position derived from the global one,
        // so points on the right display arrive beyond that view's own width.
        QMouseEvent event(type, receiver->mapFromGlobal(global), global, button, buttons, Qt::NoModifier);
        QApplication::sendEvent(receiver, &event);
    }
    void key(Qt::Key key) {
        QKeyEvent event(QEvent::KeyPress, key, Qt::NoModifier);
        // Keys also always go to the first view; which overlay acts on them is the controller's
        // choice.
        QApplication::sendEvent(controller.windows().front()->view(), &event);
    }

    SelectionOverlayController controller;
    int completions = 0;
    std::optional<CaptureResult> outcome;
};

TEST_F(SelectionOverlayControllerTest, ADragStaysOnTheDisplayItStartedOn) {
    begin();
    OverlayView* first = controller.windows().front()->view();
    // On the 800-point-high display the press at Qt y 700 is y 100 from the bottom and the release
    // at Qt y 100 is y 700, giving a global rectangle 500 × 600 from (100, 100).
    mouse(QEvent::MouseButtonPress, {100, 700}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {600, 100}, Qt::NoButton, Qt::LeftButton);
    mouse(QEvent::MouseButtonRelease, {600, 100}, Qt::LeftButton, Qt::NoButton);
    ASSERT_EQ(completions, 1);
    ASSERT_TRUE(outcome);
    // The crop is clipped to the left display's picture; the global rectangle is not.
    EXPECT_EQ(outcome->image.size(), QSize(300, 600));
    // Only 400 − 100 = 300 columns fit on the left picture; the first pixel is Qt's (100, 100),
    // the selection's top-left.
    EXPECT_EQ(outcome->image.pixel(0, 0), qRgb(100, 100, 0));
    EXPECT_EQ(outcome->globalRect, (Rect{100, 100, 500, 600}));
    EXPECT_TRUE(controller.windows().empty());
    EXPECT_TRUE(controller.isFinished());

    // Nothing after the end reaches the completion again.
    first->keyDown(OverlayView::escapeKeyCode);
    // Escape on a view of the ended capture leaves the completion at one call.
    EXPECT_EQ(completions, 1);
}

TEST_F(SelectionOverlayControllerTest, KeysGoToTheOverlayLastPressedOn) {
    begin(2);
    // Before any press the first overlay takes the keys.
    EXPECT_EQ(controller.keyView(), controller.windows().front()->view());
    mouse(QEvent::MouseButtonPress, {500, 300}, Qt::LeftButton, Qt::LeftButton);
    mouse(QEvent::MouseMove, {520, 320}, Qt::NoButton, Qt::LeftButton);
    // After a press and move on the right display, keys belong to its overlay.
    EXPECT_EQ(controller.keyView(), controller.windows().back()->view());
    // Although sent to the first view, Space acts for the right overlay: the whole right display,
    // 400 × 800 points at scale 2, so 800 × 1600 pixels.
    key(Qt::Key_Space);
    ASSERT_EQ(completions, 1);
    ASSERT_TRUE(outcome);
    EXPECT_EQ(outcome->image.size(), QSize(800, 1600));
    EXPECT_EQ(outcome->scale, 2);
    EXPECT_EQ(outcome->globalRect, (Rect{400, 0, 400, 800}));
}

// Where the pointer is known only over our own windows, its first event on any overlay picks the display:
// the windowing system's enter event on the overlay it shows up over, or, under X11's single grab, a move
// that reaches the first overlay with its global position on the second. The enter event Qt makes up for
// a widget where it last saw the pointer picks nothing: the pointer may have gone since.
TEST(SelectionOverlayDisplayPickTest, ThePointersFirstEventTakesTheWholeDisplayItIsOn) {
    for (const bool enter : {true, false}) {
        SelectionOverlayController controller;
        // Set before begin, so that the pointer's first event ends the capture at once with the
        // whole display under it.
        controller.takeDisplayUnderPointer();
        int completions = 0;
        std::optional<CaptureResult> outcome;
        controller.begin({patternShot({0, 0, 400, 800}, 1), patternShot({400, 0, 400, 800}, 2)},
                         [&](std::optional<CaptureResult> result) {
                             ++completions;
                             outcome = std::move(result);
                         });
        ASSERT_EQ(controller.windows().size(), 2u);
        const QPointF global(600, 300);
        if (enter) {
            OverlayView* first = controller.windows().front()->view();
            const QPointF stale(100, 300);
            QEnterEvent madeUp(first->mapFromGlobal(stale), first->mapFromGlobal(stale), stale);
            // The enter at a stale place must not pick a display, so nothing has completed yet.
            QApplication::sendEvent(first, &madeUp);
            ASSERT_EQ(completions, 0);
            OverlayWindow* second = controller.windows().back();
            QEnterEvent event(second->mapFromGlobal(global), second->mapFromGlobal(global), global);
            // The real enter goes to the second overlay's native window rather than its view.
            QApplication::sendEvent(second->windowHandle(), &event);
        } else {
            OverlayView* first = controller.windows().front()->view();
            QMouseEvent event(QEvent::MouseMove, first->mapFromGlobal(global), global, Qt::NoButton, Qt::NoButton,
                              Qt::NoModifier);
            // A move with no button that reaches the first view but carries a global position on
            // the right display.
            QApplication::sendEvent(first, &event);
        }
        ASSERT_EQ(completions, 1);
        ASSERT_TRUE(outcome);
        EXPECT_EQ(outcome->image.size(), QSize(800, 1600));
        EXPECT_EQ(outcome->scale, 2);
        EXPECT_EQ(outcome->globalRect, (Rect{400, 0, 400, 800}));
        // Where the destination menu opens: the event's place, whatever the toolkit last saw.
        EXPECT_EQ(controller.foundPointer(), GlobalCoordinates::fromQt(global));
    }
}

TEST_F(SelectionOverlayControllerTest, EscapeOrARightClickCancelsEveryOverlayOnce) {
    // Both ways of cancelling run against fresh controllers; the fixture's own controller is left
    // unused.
    for (const bool byKey : {true, false}) {
        SelectionOverlayController fresh;
        int calls = 0;
        bool gotResult = false;
        fresh.begin({patternShot({0, 0, 400, 800}, 1), patternShot({400, 0, 400, 800}, 1)},
                    [&](std::optional<CaptureResult> result) {
                        ++calls;
                        gotResult = result.has_value();
                    });
        OverlayView* first = fresh.windows().front()->view();
        OverlayView* second = fresh.windows().back()->view();
        if (byKey) {
            QKeyEvent escape(QEvent::KeyPress, Qt::Key_Escape, Qt::NoModifier);
            QApplication::sendEvent(first, &escape);
        } else {
            // The global position (610, 10) is on the right display while the local one is on the
            // first view.
            QMouseEvent right(QEvent::MouseButtonPress, QPointF(10, 10), QPointF(610, 10), Qt::RightButton,
                              Qt::RightButton, Qt::NoModifier);
            QApplication::sendEvent(first, &right);
        }
        EXPECT_TRUE(fresh.windows().empty());
        // A second gesture on the other display, already ending, changes nothing.
        second->keyDown(OverlayView::spaceKeyCode);
        // Only the cancel reached the completion: one call, and with no result.
        EXPECT_EQ(calls, 1);
        EXPECT_FALSE(gotResult);
    }
}

TEST(SelectionOverlayReuseTest, TheNextCaptureShowsItsOwnPictureInTheSameWindowsUntilTheScreensChange) {
    // Each QPointer becomes null once the window it watches is deleted, which the final check
    // depends on.
    std::vector<QPointer<OverlayWindow>> used;
    {
        SelectionOverlayController first;
        first.begin({patternShot({0, 0, 400, 300}, 1)}, [](std::optional<CaptureResult>) {});
        OverlayView* view = first.windows().front()->view();
        view->buttonDown({10, 10});
        view->dragged({50, 50});
        // Kept while a drag is in progress, so the reused window must later show none of it.
        used.emplace_back(first.windows().front());
        view->keyDown(OverlayView::escapeKeyCode);
        // The kept window lets its picture go, so that its memory serves the next grab.
        EXPECT_TRUE(view->shot().image.isNull());
    }
    // A listener left from the finished capture reaches nothing.
    used.front()->view()->keyDown(OverlayView::spaceKeyCode);

    DisplayShot next = patternShot({0, 0, 400, 300}, 2);
    // Solid blue, so a pixel from this capture cannot be mistaken for the old pattern.
    next.image.fill(Qt::blue);
    SelectionOverlayController second;
    std::optional<CaptureResult> outcome;
    second.begin({next}, [&outcome](std::optional<CaptureResult> result) { outcome = std::move(result); });
    ASSERT_EQ(second.windows().size(), 1u);
    // The same display frame as before, so the very same window comes back.
    EXPECT_EQ(second.windows().front(), used.front());
    OverlayView* view = second.windows().front()->view();
    // The reused view starts with no anchor and no movement left over from the escaped drag.
    EXPECT_FALSE(view->anchor);
    EXPECT_FALSE(view->hasMoved);
    view->keyDown(OverlayView::spaceKeyCode);
    ASSERT_TRUE(outcome);
    // 400 × 300 points at scale 2, taken from the new blue picture and not the one the window held
    // before.
    EXPECT_EQ(outcome->image.size(), QSize(800, 600));
    EXPECT_EQ(outcome->image.pixel(0, 0), QColor(Qt::blue).rgb());

    // Displays elsewhere get new windows; the kept ones of the old layout go.
    SelectionOverlayController third;
    // A frame at another place and size, which the kept window does not match.
    third.begin({patternShot({400, 0, 300, 300}, 1)}, [](std::optional<CaptureResult>) {});
    EXPECT_NE(third.windows().front(), used.front());
    // The old window is deleted, not merely left unused.
    EXPECT_TRUE(used.front().isNull());
}

}  // namespace
}  // namespace quorvel
