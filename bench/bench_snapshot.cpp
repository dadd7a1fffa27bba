// How fast the window can list files: snapshots of photos and movies, set against ExifTool
// reading the same dates over the same files in one process, and against the libraries opening
// each file by name (which moves its access date), measured in the same run.
#include "bench_support.h"
#include "dateshift/date_shift_engine.h"
#include "snapshot_by_name.h"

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
    Rates byName;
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

// 1,000 copies of one photo whose dates ExifTool wrote (into an eXIf chunk, in a PNG).
FileSet makeStills(const ScratchFolder& folder, const std::string& name, const std::string& extension) {
    const std::string sample = "still" + extension;
    runToolOrExit("/usr/bin/ffmpeg",
                  {"-loglevel", "error", "-f", "lavfi", "-i", "testsrc=size=640x480", "-frames:v", "1", sample},
                  folder.path());
    runToolOrExit("/usr/bin/exiftool", {"-q", "-overwrite_original", "-AllDates=2024:03:15 14:30:00", sample},
                  folder.path());
    return makeSet(folder, name, sample, extension, 1000, {"DateTimeOriginal", "CreateDate", "ModifyDate"});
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

// Reads every file once first, so that the figure is the warm one, and to be sure every date is
// found; then times `read` over the set. `read` tells whether it found the embedded date.
template <typename Read>
Rates timeReading(benchmark::State& state, const FileSet& set, Read read) {
    for (const std::string& path : set.paths) {
        if (!read(path)) {
            state.SkipWithError(("no embedded date read from " + path).c_str());
            return {};
        }
    }
    return measure(state, set.paths.size(), [&] {
        for (const std::string& path : set.paths) benchmark::DoNotOptimize(read(path));
    });
}

void snapshotAll(benchmark::State& state, FileSet& set) {
    set.snapshot = timeReading(state, set, [](const std::string& path) {
        const auto snapshot = DateShiftEngine::snapshot(path);
        return snapshot && snapshot->embedded.value;
    });
    if (set.exiftool.wall > 0 && set.snapshot.wall > 0) {
        state.counters["times_faster"] = set.snapshot.wall / set.exiftool.wall;
        state.counters["times_faster_cpu"] = set.snapshot.processor / set.exiftool.processor;
    }
}

// Runs after snapshotAll on the same set.
void snapshotByName(benchmark::State& state, FileSet& set) {
    set.byName = timeReading(state, set, [](const std::string& path) { return SnapshotByName::snapshot(path).has_value(); });
    if (set.snapshot.wall > 0 && set.byName.wall > 0) {
        state.counters["quiet_times_faster"] = set.snapshot.wall / set.byName.wall;
        state.counters["quiet_times_faster_cpu"] = set.snapshot.processor / set.byName.processor;
    }
}

void printSummary(const FileSet& set) {
    if (set.snapshot.wall > 0 && set.byName.wall > 0) {
        std::printf("%-4s %4zu files, wall clock: quiet snapshot %6.0f files/s, by name %6.0f files/s, %.2f times as fast\n",
                    set.name.c_str(), set.paths.size(), set.snapshot.wall, set.byName.wall, set.snapshot.wall / set.byName.wall);
    }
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
        FileSet photos = makeStills(folder, "jpeg", ".jpg");
        FileSet pngs = makeStills(folder, "png", ".png");
        FileSet movies = makeMovies(folder);
        for (FileSet* set : {&photos, &pngs, &movies}) {
            const std::string suffix = "/" + set->name + "_" + std::to_string(set->paths.size());
            if (set != &pngs) {
                benchmark::RegisterBenchmark(("exiftool_read" + suffix).c_str(), exiftoolRead, std::ref(*set))
                    ->Iterations(3)
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
            benchmark::RegisterBenchmark(("snapshot" + suffix).c_str(), snapshotAll, std::ref(*set))
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime();
            if (set != &photos) {
                benchmark::RegisterBenchmark(("snapshot_by_name" + suffix).c_str(), snapshotByName, std::ref(*set))
                    ->Unit(benchmark::kMillisecond)
                    ->UseRealTime();
            }
        }
        benchmark::RunSpecifiedBenchmarks();
        std::printf("\nGoal: at least 10000 JPEG files/s warm, at least 30 times faster than ExifTool.\n");
        std::printf("Goal: reading quietly no slower than reading by name.\n");
        printSummary(photos);
        printSummary(pngs);
        printSummary(movies);
    });
}
