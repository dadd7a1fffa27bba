// What recording a change for undo costs an Apply: the file-system dates of many files shifted
// with the record written first (every file's dates read, the record flushed to the disk), and
// the same Apply without it.
#include "bench_support.h"
#include "dateshift/date_change_journal.h"
#include "dateshift/date_shift_engine.h"

#include <functional>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

namespace quorvel {
namespace {

void applyFileDates(benchmark::State& state, const std::vector<std::string>& paths, const DateChangeJournal* journal) {
    const DateShiftTargets targets{.created = true, .modified = true, .accessed = true, .embedded = false};
    std::int64_t sign = 1;
    for (auto _ : state) {
        // Back and forth by a minute, so that every run changes every date.
        const DateShiftOffset offset{0, 0, sign};
        if (journal && journal->write(describeOffsetChange(paths, offset, targets))) {
            state.SkipWithError("the record could not be written");
            return;
        }
        const DateShiftApplyResult result = DateShiftEngine::apply(paths, offset, targets, std::nullopt);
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
    return quorvel::runInterleavedWithFixtures(argc, argv, [](const quorvel::ScratchFolder& folder) {
        const std::vector<std::string> paths = quorvel::makeTextFiles(folder, 10000);
        // On the same disk as the files, flushed as it is for real.
        const quorvel::DateChangeJournal journal(folder / "state");
        const std::pair<const char*, const quorvel::DateChangeJournal*> variants[] = {
            {"apply_recorded_for_undo/10000", &journal},
            {"apply_not_recorded/10000", nullptr},
        };
        for (const auto& [name, recordedIn] : variants) {
            quorvel::repeatForComparison(
                benchmark::RegisterBenchmark(name, quorvel::applyFileDates, std::cref(paths), recordedIn));
        }
        benchmark::RunSpecifiedBenchmarks();
    });
}
