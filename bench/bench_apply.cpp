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

namespace quorvel {
namespace {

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
    return quorvel::runInterleavedWithFixtures(argc, argv, [](const quorvel::ScratchFolder& folder) {
        const std::vector<std::string> paths = quorvel::makeTextFiles(folder, 10000);
        const std::pair<const char*, quorvel::Apply> variants[] = {
            {"apply_file_dates/10000", quorvel::checked},
            {"apply_file_dates_unchecked/10000", quorvel::unchecked},
        };
        for (const auto& [name, apply] : variants) {
            quorvel::repeatForComparison(benchmark::RegisterBenchmark(name, quorvel::applyFileDates, std::cref(paths), apply));
        }
        benchmark::RunSpecifiedBenchmarks();
    });
}
