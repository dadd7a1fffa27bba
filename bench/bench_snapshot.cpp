// How fast the window can list files: snapshots of photos and movies, set against ExifTool
// reading the same dates over the same files in one process, measured in the same run.
#include "bench_support.h"
#include "dateshift/date_shift_engine.h"

#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <functional>

namespace quorvel {
namespace {

using Clock = std::chrono::steady_clock;

struct FileSet {
    std::string name;
    std::vector<std::string> paths;
    std::vector<std::string> exiftoolArguments;  // reads the dates a snapshot reads
    double exiftoolFilesPerSecond = 0;
    double snapshotFilesPerSecond = 0;
};

double secondsSince(Clock::time_point start) {
    return std::chrono::duration<double>(Clock::now() - start).count();
}

FileSet makeSet(const ScratchFolder& folder, const std::string& name, const std::string& sample,
                const std::string& extension, int count, std::vector<std::string> dateTags) {
    FileSet set{name, copiesOf(folder / sample, folder.path(), name, extension, count), {}};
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
    double seconds = 0;
    std::int64_t files = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        benchmark::DoNotOptimize(runToolOrExit("/usr/bin/exiftool", set.exiftoolArguments, "/"));
        seconds += secondsSince(start);
        files += static_cast<std::int64_t>(set.paths.size());
    }
    set.exiftoolFilesPerSecond = static_cast<double>(files) / seconds;
    state.counters["files_per_s"] = set.exiftoolFilesPerSecond;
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
    double seconds = 0;
    std::int64_t files = 0;
    for (auto _ : state) {
        const auto start = Clock::now();
        for (const std::string& path : set.paths) benchmark::DoNotOptimize(DateShiftEngine::snapshot(path));
        seconds += secondsSince(start);
        files += static_cast<std::int64_t>(set.paths.size());
    }
    set.snapshotFilesPerSecond = static_cast<double>(files) / seconds;
    state.counters["files_per_s"] = set.snapshotFilesPerSecond;
    if (set.exiftoolFilesPerSecond > 0) {
        state.counters["exiftool_files_per_s"] = set.exiftoolFilesPerSecond;
        state.counters["times_faster"] = set.snapshotFilesPerSecond / set.exiftoolFilesPerSecond;
    }
}

void printSummary(const FileSet& set) {
    if (set.snapshotFilesPerSecond <= 0 || set.exiftoolFilesPerSecond <= 0) return;
    std::printf("%-5s %5zu files: snapshot %9.0f files/s, exiftool -j %7.0f files/s, %.0f times faster\n",
                set.name.c_str(), set.paths.size(), set.snapshotFilesPerSecond, set.exiftoolFilesPerSecond,
                set.snapshotFilesPerSecond / set.exiftoolFilesPerSecond);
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
