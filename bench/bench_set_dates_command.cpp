// The date command's dry run of setting file dates to the date taken, over a folder of 10,000
// JPEGs, as a script runs it: the program started, the folder walked, every photo's date and own
// dates read and one line printed per file. Set against ExifTool reading the same dates of the
// same files in one process, measured in the same run.
#include "bench_support.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>

#include <sys/resource.h>

namespace quorvel {
namespace {

constexpr int photoCount = 10000;

// Processor seconds spent by the children waited for so far: a figure that stays comparable
// while other work shares the machine.
double childProcessorSeconds() {
    rusage usage{};
    ::getrusage(RUSAGE_CHILDREN, &usage);
    double total = 0;
    for (const timeval& t : {usage.ru_utime, usage.ru_stime})
        total += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    return total;
}

// Times `run` over every iteration; a run that prints less than a line per photo spoils the figure.
void timeRuns(benchmark::State& state, const std::function<std::string()>& run) {
    const double processorBefore = childProcessorSeconds();
    for (auto _ : state) {
        const std::string printed = run();
        if (std::count(printed.begin(), printed.end(), '\n') < photoCount) {
            state.SkipWithError("fewer lines printed than there are photos");
            return;
        }
    }
    state.counters["files_per_s"] =
        benchmark::Counter(static_cast<double>(photoCount), benchmark::Counter::kIsIterationInvariantRate);
    state.counters["processor_ms"] =
        (childProcessorSeconds() - processorBefore) * 1000 / static_cast<double>(state.iterations());
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::runWithFixtures(argc, argv, [](const quorvel::ScratchFolder& folder) {
        using namespace quorvel;
        runToolOrExit("/usr/bin/ffmpeg", {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v", "1", "sample.jpg"},
                      folder.path());
        runToolOrExit("/usr/bin/exiftool",
                      {"-q", "-overwrite_original", "-AllDates=2024:03:15 14:30:00", "-OffsetTimeOriginal=+01:00", "sample.jpg"},
                      folder.path());
        const std::string photos = folder / "photos";
        std::filesystem::create_directory(photos);
        copiesOf(folder / "sample.jpg", photos, "photo", ".jpg", photoCount);

        const auto quorvel = [&] {
            return runToolOrExit(QUORVEL_PROGRAM, {"--set-dates-to-embedded", "--dry-run", photos}, folder.path());
        };
        const auto exiftool = [&] {
            return runToolOrExit("/usr/bin/exiftool",
                                 {"-q", "-s3", "-DateTimeOriginal", "-OffsetTimeOriginal", "-FileModifyDate", "-FileAccessDate", photos},
                                 folder.path());
        };
        benchmark::RegisterBenchmark("set_dates_to_embedded_dry_run/10000_jpegs",
                                     [&](benchmark::State& state) { timeRuns(state, quorvel); })
            ->Iterations(5)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RegisterBenchmark("exiftool_read_dates/10000_jpegs",
                                     [&](benchmark::State& state) { timeRuns(state, exiftool); })
            ->Iterations(1)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RunSpecifiedBenchmarks();
        std::printf("\nGoal: the dry run over 10,000 JPEGs in under 1 s.\n");
    });
}
