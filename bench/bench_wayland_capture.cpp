// Screen capture on a Wayland compositor (headless sway, one 2560 × 1440 output): a region request up to
// the moment the overlay is drawn, through wlr-screencopy and through the Screenshot portal; the portal's
// own answer time for a bare request in the same run; and grim, the peer, for the same output. Unless told
// it already runs in one, the program starts its own session through run-in-sway-session, which runs the
// portal too, and writes the session's results where --benchmark_out asks.
#include "capture/controller/capture_controller.h"
#include "capture/overlay_view.h"
#include "capture/screen_capturer.h"
#include "capture/selection_overlay.h"
#include "platform/portal/portal_capture_backend.h"
#include "platform/portal/screenshot_portal_request.h"
#include "platform/wayland/wayland_outputs.h"
#include "platform/wayland/wlr_capture_backend.h"
#include "overlay_paint_watch.h"
#include "qt_benchmarks.h"

#include <QElapsedTimer>
#include <QEvent>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QUrl>
#include <QWindow>

#include <sys/wait.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

namespace quorvel {
namespace {

constexpr const char* insideSessionVariable = "QUORVEL_BENCH_IN_SWAY_SESSION";
constexpr auto portalPatience = std::chrono::seconds(30);

// From the request until the overlay has painted, its window is exposed and Qt has handed the frame to
// the compositor: a round trip on a connection of our own returns once the compositor has read what came
// before it.
void requestToOverlayDrawn(benchmark::State& state, std::shared_ptr<CaptureBackend> backend) {
    if (backend == nullptr) {
        state.SkipWithError("the backend is not offered here");
        return;
    }
    const std::unique_ptr<WaylandOutputs> probe = WaylandOutputs::connect();
    if (probe == nullptr) {
        state.SkipWithError("no Wayland compositor");
        return;
    }
    ScreenCapturer::setBackend(backend);
    CaptureController& controller = CaptureController::shared();
    PaintWatch watch;
    for (auto _ : state) {
        const QElapsedTimer clock = startTimedRegionCapture(controller, watch);
        pumpUntil([&] { return (watch.painted && overlaysExposed(controller)) || !controller.isBusy(); });
        if (!controller.isBusy()) {
            state.SkipWithError("the capture was refused");
            break;
        }
        QCoreApplication::processEvents();
        wl_display_roundtrip(probe->display());
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        cancelAndSettle(controller);
    }
    ScreenCapturer::setBackend(nullptr);
}

// The screencopy part of the above: every output read into memory.
void screencopyGrab(benchmark::State& state, std::shared_ptr<CaptureBackend> backend) {
    if (backend == nullptr) {
        state.SkipWithError("the backend is not offered here");
        return;
    }
    ScreenCapturer::setBackend(backend);
    for (auto _ : state) {
        if (!std::holds_alternative<std::vector<DisplayShot>>(ScreenCapturer::captureAllDisplays())) {
            state.SkipWithError("the capture was refused");
            break;
        }
    }
    ScreenCapturer::setBackend(nullptr);
}

// The portal's own time: the request and its answer, then the file it named is removed.
void portalAnswer(benchmark::State& state) {
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const ScreenshotPortalAnswer answer = requestPortalScreenshot(QDBusConnection::sessionBus(), portalPatience);
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (answer.status != ScreenshotPortalAnswer::Status::taken) {
            state.SkipWithError("the portal did not answer with a picture");
            break;
        }
        QFile::remove(QUrl(answer.uri).toLocalFile());
    }
}

// The peer: grim writing the same output to a PNG file, from start to exit.
void grimOutput(benchmark::State& state) {
    const QString grim = QStandardPaths::findExecutable(QStringLiteral("grim"));
    if (grim.isEmpty()) {
        state.SkipWithError("grim is not installed");
        return;
    }
    const QString file = QDir::tempPath() + QStringLiteral("/bench-grim.png");
    for (auto _ : state) {
        QElapsedTimer clock;
        clock.start();
        const int status = QProcess::execute(grim, {QStringLiteral("-o"), QStringLiteral("HEADLESS-1"), file});
        state.SetIterationTime(static_cast<double>(clock.nsecsElapsed()) / 1e9);
        if (status != 0) {
            state.SkipWithError("grim failed");
            break;
        }
    }
    QFile::remove(file);
}

// Outside the session: runs this program inside one and keeps its JSON results where asked.
int runInSession(int argc, char** argv) {
    std::string outputFile;
    std::string command = std::string(QUORVEL_SWAY_SESSION) + " --portal --size 2560x1440 --";
    for (int i = 0; i < argc; ++i) {
        const std::string argument = argv[i];
        if (argument.starts_with("--benchmark_out=")) {
            outputFile = argument.substr(std::string("--benchmark_out=").size());
            continue;
        }
        if (argument.starts_with("--benchmark_out_format=")) {
            continue;
        }
        command += " '" + argument + "'";
    }
    command += " --benchmark_format=json";
    setenv(insideSessionVariable, "1", 1);
    FILE* session = popen(command.c_str(), "r");
    if (session == nullptr) {
        std::perror("run-in-sway-session");
        return 1;
    }
    std::string results;
    char buffer[4096];
    while (const size_t got = std::fread(buffer, 1, sizeof buffer, session)) {
        results.append(buffer, got);
    }
    const int status = pclose(session);
    if (WIFEXITED(status) && WEXITSTATUS(status) == 77) {
        std::fprintf(stderr, "bench_wayland_capture: no Wayland session with the portal here; skipped\n");
        return 0;
    }
    // Programs of the session may have printed before the results, which start on a line of their own.
    const size_t start = results.starts_with("{") ? 0 : results.find("\n{");
    results = start == std::string::npos ? std::string() : results.substr(start == 0 ? 0 : start + 1);
    std::fputs(results.c_str(), stdout);
    if (!outputFile.empty()) {
        std::ofstream(outputFile) << results;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 1;
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    if (std::getenv(quorvel::insideSessionVariable) == nullptr) {
        return quorvel::runInSession(argc, argv);
    }
    setenv("QT_QPA_PLATFORM", "wayland", 1);
    return quorvel::runQtBenchmarks(argc, argv, [] {
        using quorvel::CaptureBackend;
        std::shared_ptr<CaptureBackend> screencopy = quorvel::WlrCaptureBackend::connect();
        std::shared_ptr<CaptureBackend> portal = std::make_shared<quorvel::PortalCaptureBackend>();
        benchmark::RegisterBenchmark("wayland/region_request_to_overlay_drawn_2560x1440/screencopy",
                                     quorvel::requestToOverlayDrawn, screencopy)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(15)
            ->ReportAggregatesOnly(true);
        benchmark::RegisterBenchmark("wayland/screencopy_grab_2560x1440", quorvel::screencopyGrab, screencopy)
            ->Unit(benchmark::kMillisecond)
            ->Repetitions(5)
            ->ReportAggregatesOnly(true);
        // The portal's figures alternate, so that both see the same machine.
        for (int round = 0; round < 5; ++round) {
            benchmark::RegisterBenchmark("wayland/region_request_to_overlay_drawn_2560x1440/portal",
                                         quorvel::requestToOverlayDrawn, portal)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
            benchmark::RegisterBenchmark("wayland/portal_answer_2560x1440/bare_dbus_call", quorvel::portalAnswer)
                ->Unit(benchmark::kMillisecond)
                ->UseManualTime()
                ->Iterations(1);
        }
        benchmark::RegisterBenchmark("wayland/grim_output_2560x1440", quorvel::grimOutput)
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(1)
            ->Repetitions(15)
            ->ReportAggregatesOnly(true);
        return std::pair{screencopy, portal};
    });
}
