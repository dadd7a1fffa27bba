#pragma once

#include "dateshift/child_process.h"
#include "scratch_folder.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace quorvel {

// Runs a tool in `folder` and returns what it printed; a failure ends the benchmark, since its
// figures would mean nothing.
inline std::string runToolOrExit(const std::string& program, const std::vector<std::string>& arguments,
                                 const std::string& folder) {
    const ChildOutcome outcome = runChildProcess(program, arguments, folder);
    if (outcome.startError || !outcome.exited || outcome.code != 0) {
        std::fprintf(stderr, "%s failed: %s\n", program.c_str(),
                     outcome.startError ? outcome.startError->description.c_str() : outcome.standardError.c_str());
        std::exit(1);
    }
    return outcome.standardOutput;
}

// `count` copies of `source` in `folder`, named <stem>-<n><extension>.
inline std::vector<std::string> copiesOf(const std::string& source, const std::string& folder, const std::string& stem,
                                         const std::string& extension, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(folder + "/" + stem + "-" + std::to_string(i) + extension);
        std::filesystem::copy_file(source, paths.back());
    }
    return paths;
}

// `count` small text files in `folder`, named file-<n>.txt.
inline std::vector<std::string> makeTextFiles(const ScratchFolder& folder, int count) {
    std::vector<std::string> paths;
    for (int i = 0; i < count; ++i) {
        paths.push_back(folder / ("file-" + std::to_string(i) + ".txt"));
        std::ofstream file(paths.back());
        if (!(file << "hello")) std::exit(1);
    }
    return paths;
}

// For figures set against each other: seven repetitions, whose median counts, in milliseconds.
inline void repeatForComparison(benchmark::internal::Benchmark* benchmark) {
    benchmark->Unit(benchmark::kMillisecond)->UseRealTime()->Repetitions(7)->ReportAggregatesOnly(true);
}

// The whole of a benchmark program: `body` makes its fixtures in a scratch folder, registers
// and runs its benchmarks; the folder goes when it returns.
template <typename Body>
int runWithFixtures(int argc, char** argv, Body body) {
    benchmark::Initialize(&argc, argv);
    {
        const ScratchFolder folder;
        body(folder);
    }
    benchmark::Shutdown();
    return 0;
}

// The same for benchmarks whose figures are set against each other: their repetitions take turns,
// so that all see the same load on the machine.
template <typename Body>
int runInterleavedWithFixtures(int argc, char** argv, Body body) {
    std::vector<char*> arguments(argv, argv + argc);
    std::string interleaving = "--benchmark_enable_random_interleaving=true";
    arguments.insert(arguments.begin() + 1, interleaving.data());
    return runWithFixtures(static_cast<int>(arguments.size()), arguments.data(), body);
}

}  // namespace quorvel
