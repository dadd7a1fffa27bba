// Screen capture against a real X server: the grab of one 3840 × 2160 display, and a region
// request up to the moment the overlay shows the frozen picture. Unless told it already runs in one,
// the program starts its own X session of that size through run-in-x11-session.
#include "capture/controller/capture_controller.h"
#include "capture/overlay_view.h"
#include "capture/screen_capturer.h"
#include "platform/x11_connection.h"
#include "platform/x11_screen_grab.h"
#include "qt_benchmarks.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QGuiApplication>
#include <QScreen>

#include <unistd.h>

#include <cstdio>
#include <vector>

namespace quorvel {
namespace {

constexpr const char* insideSessionVariable = "QUORVEL_BENCH_IN_X11_SESSION";

void grabDisplay(benchmark::State& state) {
    xcb_connection_t* connection = x11Connection();
    if (connection == nullptr) {
        state.SkipWithError("no X11 connection");
        return;
    }
    X11ScreenGrab grab(connection);
    const QRect area = QGuiApplication::primaryScreen()->geometry();
    for (auto _ : state) {
        if (!grab.grab(area)) {
            state.SkipWithError("the grab failed");
            return;
        }
    }
    state.SetLabel(grab.usesSharedMemory() ? "MIT-SHM" : "GetImage");
    state.counters["megapixels"] = area.width() * area.height() / 1e6;
}

// Notes when the overlay view has painted.
class PaintWatch : public QObject {
public:
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == QEvent::Paint && dynamic_cast<OverlayView*>(watched) != nullptr) {
            painted = true;
        }
        return false;
    }
};

void pumpUntil(const std::function<bool()>& done) {
    while (!done()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 1);
    }
}

void requestToOverlayPainted(benchmark::State& state) {
    CaptureController& controller = CaptureController::shared();
    PaintWatch watch;
    qApp->installEventFilter(&watch);
    for (auto _ : state) {
        watch.painted = false;
        QElapsedTimer clock;
        clock.start();
        controller.startRegionCapture();
        pumpUntil([&] { return watch.painted; });
        // The paint event has been handled; the picture reaches the server with the backing store's flush.
        QCoreApplication::processEvents();
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (SelectionOverlayController* overlay = controller.currentOverlay()) {
            overlay->keyView()->keyDown(OverlayView::escapeKeyCode);
        }
        pumpUntil([&] { return !controller.isBusy(); });
        // What the application's event loop does between captures: the overlay windows, and with them
        // the frozen pictures, go.
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QCoreApplication::processEvents();
    }
    qApp->removeEventFilter(&watch);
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
        benchmark::RegisterBenchmark("capture/grab_3840x2160", quorvel::grabDisplay)->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("capture/region_request_to_overlay_painted_3840x2160",
                                     quorvel::requestToOverlayPainted)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(15)
            ->ReportAggregatesOnly(true);
        return 0;
    });
}
