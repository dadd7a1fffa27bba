#pragma once

#include <QApplication>

#include <benchmark/benchmark.h>

#include <cstdlib>

namespace quorvel {

// Benchmarks draw without a display unless a platform is chosen.
inline void useOffscreenPlatformUnlessChosen() {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) {
        setenv("QT_QPA_PLATFORM", "offscreen", 1);
    }
}

// The whole of a benchmark program that needs the application object (widgets, fonts, drawing,
// the clipboard), on the offscreen platform unless another is chosen. `registerBenchmarks` adds the
// benchmarks and returns their fixtures, which live until the benchmarks have run, inside the
// application's lifetime.
template <typename Register>
int runQtBenchmarks(int argc, char** argv, Register registerBenchmarks) {
    useOffscreenPlatformUnlessChosen();
    QApplication application(argc, argv);
    benchmark::Initialize(&argc, argv);
    [[maybe_unused]] const auto fixtures = registerBenchmarks();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}

}  // namespace quorvel
