// Encoding and copying a 5K screenshot: the PNG encoder against Qt's stock writer, side by side,
// and the clipboard with both of its representations.
#include "image_output/image_output.h"
#include "qt_benchmarks.h"
#include "synthetic_screenshot.h"

#include <QBuffer>
#include <QElapsedTimer>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <ctime>
#include <memory>

namespace quorvel {
namespace {

QByteArray encodeWithQtWriter(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter(&buffer, "png").write(image);
    return bytes;
}

double processorSeconds() {
    timespec now{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) / 1e9;
}

// Each iteration times both encoders on the same picture; the reported time is ours. The processor
// time of each, all threads included, is compared too: on a busy machine it says more than the clock.
void pngAgainstQtWriter(benchmark::State& state, const QImage& screenshot) {
    double qtSeconds = 0;
    double ourSeconds = 0;
    double qtProcessor = 0;
    double ourProcessor = 0;
    qsizetype qtBytes = 0;
    qsizetype ourBytes = 0;
    QElapsedTimer timer;
    for (auto _ : state) {
        double processor = processorSeconds();
        timer.start();
        qtBytes = encodeWithQtWriter(screenshot).size();
        qtSeconds += static_cast<double>(timer.nsecsElapsed()) / 1e9;
        qtProcessor += processorSeconds() - processor;
        processor = processorSeconds();
        timer.start();
        const auto ours = ImageOutput::data(screenshot, ImageOutput::pngType, 2);
        const double seconds = static_cast<double>(timer.nsecsElapsed()) / 1e9;
        ourProcessor += processorSeconds() - processor;
        if (!ours) {
            state.SkipWithError("the PNG encoder failed");
            return;
        }
        ourBytes = ours->size();
        ourSeconds += seconds;
        state.SetIterationTime(seconds);
    }
    state.counters["qt_ms"] = qtSeconds * 1000 / static_cast<double>(state.iterations());
    state.counters["speedup"] = qtSeconds / ourSeconds;
    state.counters["processor_speedup"] = qtProcessor / ourProcessor;
    state.counters["size_ratio"] = static_cast<double>(ourBytes) / static_cast<double>(qtBytes);
    state.counters["bytes"] = static_cast<double>(ourBytes);
}

void encode(benchmark::State& state, const QImage& screenshot, QStringView type) {
    qsizetype bytes = 0;
    for (auto _ : state) {
        const auto data = ImageOutput::data(screenshot, type, 2);
        if (!data) {
            state.SkipWithError("the encoder failed");
            return;
        }
        bytes = data->size();
    }
    state.counters["bytes"] = static_cast<double>(bytes);
}

void copyToClipboard(benchmark::State& state, const QImage& screenshot) {
    for (auto _ : state) {
        if (!ImageOutput::copyToClipboard(screenshot, 2)) {
            state.SkipWithError("nothing reached the clipboard");
            return;
        }
    }
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::runQtBenchmarks(argc, argv, [] {
        auto fixture = std::make_unique<QImage>(quorvel::syntheticScreenshot());
        const QImage& screenshot = *fixture;
        benchmark::RegisterBenchmark("png/5k_screenshot_vs_qt_writer", quorvel::pngAgainstQtWriter, std::cref(screenshot))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(5);
        benchmark::RegisterBenchmark("tiff/5k_screenshot", quorvel::encode, std::cref(screenshot), quorvel::ImageOutput::tiffType)
            ->Unit(benchmark::kMillisecond);
        benchmark::RegisterBenchmark("jpeg/5k_screenshot", quorvel::encode, std::cref(screenshot), quorvel::ImageOutput::jpegType)
            ->Unit(benchmark::kMillisecond);
        // Processor time of every thread: the encoders use all cores.
        benchmark::RegisterBenchmark("clipboard/5k_screenshot_png_and_tiff", quorvel::copyToClipboard, std::cref(screenshot))
            ->Unit(benchmark::kMillisecond)
            ->MeasureProcessCPUTime()
            ->UseRealTime();
        return fixture;
    });
}
