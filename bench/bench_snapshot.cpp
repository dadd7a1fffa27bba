// How fast the window can list files: snapshots of photos and movies, set against ExifTool
// reading the same dates over the same files in one process, measured in the same run.
#include "bench_support.h"
#include "dateshift/date_shift_engine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>
#include <initializer_list>

#include <sys/resource.h>

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

// Files per second of wall-clock time, and per second of processor time spent by this process
// and the children it waited for; the second stays comparable when other work shares the machine.
struct Rates {
    double wall = 0;
    double processor = 0;
};

struct FileSet {
    std::string name;
    std::vector<std::string> paths;
    std::vector<std::string> exiftoolArguments;  // reads the dates a snapshot reads
    Rates exiftool;
    Rates snapshot;
};

double processorSeconds() {
    double total = 0;
    for (int who : {RUSAGE_SELF, RUSAGE_CHILDREN}) {
        rusage usage{};
        ::getrusage(who, &usage);
        for (const timeval& t : {usage.ru_utime, usage.ru_stime}) {
            total += static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
        }
    }
    return total;
}

// Times `work` over every iteration and reports the rates as counters.
template <typename Work>
Rates measure(benchmark::State& state, std::size_t files, Work work) {
    double wall = 0;
    double processor = 0;
    double done = 0;
    for (auto _ : state) {
        const auto wallStart = Clock::now();
        const double processorStart = processorSeconds();
        work();
        wall += std::chrono::duration<double>(Clock::now() - wallStart).count();
        processor += processorSeconds() - processorStart;
        done += static_cast<double>(files);
    }
    const Rates rates{done / wall, done / processor};
    state.counters["files_per_s"] = rates.wall;
    state.counters["files_per_cpu_s"] = rates.processor;
    return rates;
}

FileSet makeSet(const ScratchFolder& folder, const std::string& name, const std::string& sample,
                const std::string& extension, int count, std::vector<std::string> dateTags) {
    FileSet set;
    set.name = name;
    set.paths = copiesOf(folder / sample, folder.path(), name, extension, count);
    std::string list;
    for (const std::string& path : set.paths) list += path + "\n";
    const std::string listFile = folder / (name + ".args");
    std::ofstream(listFile) << list;
    set.exiftoolArguments = {"-j", "-FileModifyDate", "-FileAccessDate"};
    for (std::string& tag : dateTags) set.exiftoolArguments.push_back("-" + tag);
    set.exiftoolArguments.insert(set.exiftoolArguments.end(), {"-@", listFile});
    return set;
}

FileSet makePhotos(const ScratchFolder& folder) {
    runToolOrExit("/usr/bin/ffmpeg",
                  {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v", "1", "photo.jpg"},
                  folder.path());
    runToolOrExit("/usr/bin/exiftool", {"-q", "-overwrite_original", "-AllDates=2024:03:15 14:30:00", "photo.jpg"},
                  folder.path());
    return makeSet(folder, "jpeg", "photo.jpg", ".jpg", 1000, {"DateTimeOriginal", "CreateDate", "ModifyDate"});
}

FileSet makeMovies(const ScratchFolder& folder) {
    runToolOrExit("/usr/bin/ffmpeg",
                  {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=320x240:duration=2", "-metadata",
                   "creation_time=2024-03-15T13:30:00Z", "-metadata", "date=2024-03-15T14:30:00+0100", "clip.mp4"},
                  folder.path());
    return makeSet(folder, "mp4", "clip.mp4", ".mp4", 200, {"Keys:CreationDate", "ContentCreateDate", "CreateDate"});
}

void exiftoolRead(benchmark::State& state, FileSet& set) {
    set.exiftool = measure(state, set.paths.size(), [&] {
        benchmark::DoNotOptimize(runToolOrExit("/usr/bin/exiftool", set.exiftoolArguments, "/"));
    });
}

void snapshotAll(benchmark::State& state, FileSet& set) {
    // One pass first, so that the figure is the warm one, and to be sure every date is found.
    for (const std::string& path : set.paths) {
        const auto snapshot = DateShiftEngine::snapshot(path);
        if (!snapshot || !snapshot->embedded.value) {
            state.SkipWithError(("no embedded date read from " + path).c_str());
            return;
        }
    }
    set.snapshot = measure(state, set.paths.size(), [&] {
        for (const std::string& path : set.paths) benchmark::DoNotOptimize(DateShiftEngine::snapshot(path));
    });
    if (set.exiftool.wall > 0) {
        state.counters["times_faster"] = set.snapshot.wall / set.exiftool.wall;
        state.counters["times_faster_cpu"] = set.snapshot.processor / set.exiftool.processor;
    }
}

void printSummary(const FileSet& set) {
    if (set.snapshot.wall <= 0 || set.exiftool.wall <= 0) return;
    std::printf("%-4s %4zu files, wall clock: snapshot %6.0f files/s, exiftool -j %4.0f files/s, %4.0f times faster\n",
                set.name.c_str(), set.paths.size(), set.snapshot.wall, set.exiftool.wall,
                set.snapshot.wall / set.exiftool.wall);
    std::printf("%-4s %4zu files, processor:  snapshot %6.0f files/s, exiftool -j %4.0f files/s, %4.0f times faster\n",
                set.name.c_str(), set.paths.size(), set.snapshot.processor, set.exiftool.processor,
                set.snapshot.processor / set.exiftool.processor);
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::runWithFixtures(argc, argv, [](const quorvel::ScratchFolder& folder) {
        using namespace quorvel;
        FileSet photos = makePhotos(folder);
        FileSet movies = makeMovies(folder);
        for (FileSet* set : {&photos, &movies}) {
            const std::string suffix = "/" + set->name + "_" + std::to_string(set->paths.size());
            benchmark::RegisterBenchmark(("exiftool_read" + suffix).c_str(), exiftoolRead, std::ref(*set))
                ->Iterations(3)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            benchmark::RegisterBenchmark(("snapshot" + suffix).c_str(), snapshotAll, std::ref(*set))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
        }
        benchmark::RunSpecifiedBenchmarks();
        std::printf("\nGoal: at least 10000 JPEG files/s warm, at least 30 times faster than ExifTool.\n");
        printSummary(photos);
        printSummary(movies);
    });
}
