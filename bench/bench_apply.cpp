// Shifting the file-system dates of many files at once, as Apply does without embedded dates:
// as the product does it, reading every file back, and with the same writes but no reading back,
// to weigh what the check costs.
#include "bench_support.h"
#include "dateshift/apply_steps.h"
#include "dateshift/date_shift_engine.h"

#include <functional>
#include <string>
#include <utility>
#include <vector>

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

using Apply = std::function<DateShiftApplyResult(const std::vector<std::string>&, const DateShiftOffset&,
                                                  const DateShiftTargets&)>;

void applyFileDates(benchmark::State& state, const std::vector<std::string>& paths, const Apply& apply) {
    const DateShiftTargets targets{.created = true, .modified = true, .accessed = true, .embedded = false};
    std::int64_t sign = 1;
    for (auto _ : state) {
        // Back and forth by a minute, so that every run changes every date.
        const DateShiftApplyResult result = apply(paths, DateShiftOffset{0, 0, sign}, targets);
        if (result.updated != static_cast<std::int64_t>(paths.size())) {
            state.SkipWithError("apply did not update every file");
            return;
        }
        sign = -sign;
    }
    state.SetItemsProcessed(state.iterations() * static_cast<std::int64_t>(paths.size()));
}

DateShiftApplyResult checked(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                             const DateShiftTargets& targets) {
    return DateShiftEngine::apply(paths, offset, targets, std::nullopt);
}

DateShiftApplyResult unchecked(const std::vector<std::string>& paths, const DateShiftOffset& offset,
                               const DateShiftTargets& targets) {
    return DateShiftEngine::tally(paths, DateShiftEngine::shiftFiles(paths, offset, targets, std::nullopt));
}

}  // namespace
}  // namespace quorvel

int main(int argc, char** argv) {
    // The two figures are set against each other: their repetitions take turns, so that both see
    // the same load on the machine.
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleaving.data());
    int count = static_cast<int>(arguments.size());
    return quorvel::runWithFixtures(count, arguments.data(), [](const quorvel::ScratchFolder& folder) {
        const std::vector<std::string> paths = quorvel::makeFiles(folder, 10000);
        const std::pair<const char*, quorvel::Apply> variants[] = {
            {"apply_file_dates/10000", quorvel::checked},
            {"apply_file_dates_unchecked/10000", quorvel::unchecked},
        };
        for (const auto& [name, apply] : variants) {
            benchmark::RegisterBenchmark(name, quorvel::applyFileDates, std::cref(paths), apply)
                ->Unit(benchmark::kMillisecond)
                ->UseRealTime()
                ->Repetitions(7)
                ->ReportAggregatesOnly(true);
        }
        benchmark::RunSpecifiedBenchmarks();
    });
}
