// Shifting the file-system dates of many files at once, as Apply does without embedded dates.
#include "bench_support.h"
#include "dateshift/date_shift_engine.h"

#include <benchmark/benchmark.h>

#include <fcntl.h>
#include <unistd.h>

namespace quorvel {
namespace {

std::vector<std::string> makeFiles(const ScratchFolder& folder, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(folder / ("file-" + std::to_string(i) + ".txt"));
        const int fd = ::open(paths.back().c_str(), O_WRONLY | O_CREAT | O_EXCL, 0644);
        if (fd < 0 || ::write(fd, "hello", 5) != 5) std::exit(1);
        ::close(fd);
    }
    return paths;
}

void applyFileDates(benchmark::State& state, const std::vector<std::string>& paths) {
    const DateShiftTargets targets{.created = true, .modified = true, .accessed = true, .embedded = false};
    std::int64_t sign = 1;
    for (auto _ : state) {
        // Back and forth by a minute, so that every run changes every date.
        const DateShiftApplyResult result = DateShiftEngine::apply(paths, DateShiftOffset{0, 0, sign}, targets, std::nullopt);
        if (result.updated != static_cast<std::int64_t>(paths.size())) {
            state.SkipWithError("apply did not update every file");
            return;
        }
        sign = -sign;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    return quorvel::runWithFixtures(argc, argv, [](const quorvel::ScratchFolder& folder) {
        const std::vector<std::string> paths = quorvel::makeFiles(folder, 10000);
        benchmark::RegisterBenchmark("apply_file_dates/10000", quorvel::applyFileDates, std::cref(paths))
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
        benchmark::RunSpecifiedBenchmarks();
    });
}
