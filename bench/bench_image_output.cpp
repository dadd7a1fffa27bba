// Encoding, saving and copying a 5K screenshot: the PNG encoder against Qt's stock writer, side by
// side, Save to Desktop written whole or not at all against a plain write of the same PNG, and the
// clipboard with both of its representations.
#include "image_output/image_output.h"
#include "qt_benchmarks.h"
#include "synthetic_screenshot.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QImageWriter>

#include <benchmark/benchmark.h>

#include <algorithm>
#include <ctime>
#include <memory>
#include <optional>
#include <vector>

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

// Save to Desktop as it was before saves became atomic: the same PNG, written in place with a plain
// write that leaves the bytes to the kernel.
std::optional<QString> saveToDesktopInPlace(const QImage& image, const QString& desktop) {
    const auto bytes = ImageOutput::data(image, ImageOutput::pngType, 2);
    const QString base = desktop + QStringLiteral("/") + ImageOutput::defaultFileName();
    QString path = base + QStringLiteral(".png");
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = QStringLiteral("%1 (%2).png").arg(base).arg(n);
    }
    QFile file(path);
    if (!bytes || !file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size()) {
        return std::nullopt;
    }
    return path;
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t middle = values.size() / 2;
    return values.size() % 2 == 1 ? values[middle] : (values[middle - 1] + values[middle]) / 2;
}

// Each iteration saves the picture both ways, in turns first, and reports the atomic save's time. The
// two are set against each other by their medians: the encoding, the same in both, varies with the
// machine's load by more than the flushing costs. The Desktop is a folder beside the program, on the
// build's disk: a temporary folder may live in memory, where flushing to the disk costs nothing.
void desktopSaveAgainstPlainWrite(benchmark::State& state, const QImage& screenshot) {
    const QString home = QCoreApplication::applicationDirPath() + QStringLiteral("/desktop-save-home");
    const QString desktop = home + QStringLiteral("/Desktop");
    QDir().mkpath(desktop);
    qputenv("HOME", home.toUtf8());
    qputenv("XDG_CONFIG_HOME", (home + QStringLiteral("/.config")).toUtf8());
    std::vector<double> atomicSeconds;
    std::vector<double> plainSeconds;
    QElapsedTimer timer;
    for (auto _ : state) {
        QStringList written;
        const auto saveAtomically = [&] {
            timer.start();
            const ImageOutput::SaveResult saved = ImageOutput::saveToDesktop(screenshot, 2);
            atomicSeconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
            written << saved.path;
            return !saved.failure;
        };
        const auto saveInPlace = [&] {
            timer.start();
            const auto path = saveToDesktopInPlace(screenshot, desktop);
            plainSeconds.push_back(static_cast<double>(timer.nsecsElapsed()) / 1e9);
            written << path.value_or(QString());
            return path.has_value();
        };
        const bool saved = atomicSeconds.size() % 2 == 0 ? saveAtomically() && saveInPlace()
                                                         : saveInPlace() && saveAtomically();
        for (const QString& path : written) {
            QFile::remove(path);
        }
        if (!saved) {
            state.SkipWithError("a save to the Desktop failed");
            break;
        }
        state.SetIterationTime(atomicSeconds.back());
    }
    QDir(home).removeRecursively();
    if (atomicSeconds.empty() || plainSeconds.empty()) {
        return;
    }
    state.counters["atomic_ms"] = median(atomicSeconds) * 1000;
    state.counters["plain_ms"] = median(plainSeconds) * 1000;
    state.counters["time_ratio"] = median(atomicSeconds) / median(plainSeconds);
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
        benchmark::RegisterBenchmark("desktop_save/5k_screenshot_atomic_vs_plain_write", quorvel::desktopSaveAgainstPlainWrite,
                                     std::cref(screenshot))
            ->Unit(benchmark::kMillisecond)
            ->UseManualTime()
            ->Iterations(15);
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
