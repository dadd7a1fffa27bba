// Screen capture against a real X server: the grab of one 3840 × 2160 display, and a region
// request up to the moment the overlay shows the frozen picture. Unless told it already runs in one,
// the program starts its own X session of that size through run-in-x11-session.
#include "capture/controller/capture_controller.h"
#include "capture/overlay_view.h"
#include "capture/selection_overlay.h"
#include "capture/screen_capturer.h"
#include "platform/x11/x11_connection.h"
#include "platform/x11/x11_screen_grab.h"
#include "overlay_paint_watch.h"
#include "qt_benchmarks.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>
#include <QWindow>

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <tuple>
#include <utility>
#include <vector>

namespace quorvel {
namespace {

constexpr const char* insideSessionVariable = "QUORVEL_BENCH_IN_X11_SESSION";

xcb_connection_t* connectionOrSkip(benchmark::State& state) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        state.SkipWithError("no X11 connection");
    }
    return connection;
}

// Returns once the server has carried out every request sent before.
void waitForServer(xcb_connection_t* connection) {
    std::free(xcb_get_input_focus_reply(connection, xcb_get_input_focus(connection), nullptr));
}

// The grab of the primary display by one method; warm reuses the shared memory of the grab before,
// cold (as the first capture after start, or after the program let its memory go) makes it anew.
void grabDisplay(benchmark::State& state, X11ScreenGrab::Method method, bool warm) {
    xcb_connection_t* connection = connectionOrSkip(state);
    if (connection == nullptr) {
        return;
    }
    X11ScreenGrab grab(connection, method);
    if (grab.method() != method) {
        state.SkipWithError("the server does not offer this method");
        return;
    }
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    for (auto _ : state) {
        if (!grab.grab(area)) {
            state.SkipWithError("the grab failed");
            return;
        }
        if (!warm) {
            grab.releaseFreeSegments();
        }
    }
    state.counters["megapixels"] = area.width() * area.height() / 1e6;
}

// Warm rounds find the windows and the shared memory of the round before; cold ones start without
// them, as the first capture after start or after the program let them go.
void requestToOverlayPainted(benchmark::State& state, bool warm) {
    xcb_connection_t* connection = connectionOrSkip(state);
    if (connection == nullptr) {
        return;
    }
    CaptureController& controller = CaptureController::shared();
    PaintWatch watch;
    for (auto _ : state) {
        const QElapsedTimer clock = startTimedRegionCapture(controller, watch);
        pumpUntil([&] { return watch.painted && overlaysExposed(controller); });
        // The backing store is flushed in the same step as the paint or as the exposure, whichever
        // comes last; a round trip returns once the server has drawn what was flushed.
        waitForServer(connection);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        cancelAndSettle(controller);
        if (!warm) {
            CaptureController::releaseSpareMemory();
        }
    }
}

// One step of a drag on the overlay of a 3840 × 2160 display, up to the moment the server has drawn
// it: the frame time of the selection following the pointer.
void dragStep(benchmark::State& state) {
    xcb_connection_t* connection = connectionOrSkip(state);
    if (connection == nullptr) {
        return;
    }
    CaptureController& controller = CaptureController::shared();
    PaintWatch watch;
    controller.startRegionCapture();
    pumpUntil([&] { return watch.painted && overlaysExposed(controller); });
    OverlayView* view = controller.currentOverlay()->keyView();
    view->buttonDown({400, 300});
    int step = 0;
    for (auto _ : state) {
        watch.painted = false;
        ++step;
        view->dragged({800.0 + (step % 40) * 20, 600.0 + (step % 40) * 10});
        pumpUntil([&] { return watch.painted; });
        waitForServer(connection);
    }
    view->keyDown(OverlayView::escapeKeyCode);
    pumpUntil([&] { return !controller.isBusy(); });
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    if (std::getenv(quorvel::insideSessionVariable) == nullptr) {
        setenv(quorvel::insideSessionVariable, "1", 1);
        std::vector<char*> command{const_cast<char*>(QUORVEL_X11_SESSION), const_cast<char*>("--size"),
                                   const_cast<char*>("3840x2160"), const_cast<char*>("--")};
        command.insert(command.end(), argv, argv + argc);
        command.push_back(nullptr);
        execv(QUORVEL_X11_SESSION, command.data());
        std::perror("run-in-x11-session");
        return 1;
    }
    return quorvel::runQtBenchmarks(argc, argv, [] {
        using Method = quorvel::X11ScreenGrab::Method;
        for (const auto& [name, method, warm] :
             {std::tuple{"render_warm", Method::render, true}, std::tuple{"render_cold", Method::render, false},
              std::tuple{"shm_get_image_warm", Method::sharedMemory, true},
              std::tuple{"get_image", Method::plain, true}}) {
            benchmark::RegisterBenchmark((std::string("capture/grab_3840x2160/") + name).c_str(), quorvel::grabDisplay,
                                         method, warm)
                ->Unit(benchmark::kMillisecond);
        }
        for (const auto& [name, warm] : {std::pair{"warm", true}, std::pair{"cold", false}}) {
            benchmark::RegisterBenchmark(
                (std::string("capture/region_request_to_overlay_painted_3840x2160/") + name).c_str(),
                quorvel::requestToOverlayPainted, warm)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1)
                ->Repetitions(15)
                ->ReportAggregatesOnly(true);
        }
        benchmark::RegisterBenchmark("capture/overlay_drag_step_3840x2160", quorvel::dragStep)
            ->Unit(benchmark::kMillisecond);
        return 0;
    });
}
