#pragma once

// What the on-screen latency probes of compositors share: the timed command's run, and the runs
// themselves, told apart only by how a probe reads the brightness of one pixel of the output.
#include "latency_commands.h"

#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <functional>
#include <optional>
#include <string>
#include <thread>
#include <vector>

namespace quorvel::latency {

using Clock = std::chrono::steady_clock;

constexpr auto giveUpAfter = std::chrono::seconds(10);
// A dimmed pixel is clearly darker than the light picture; a few levels of noise are not.
constexpr int darkerBy = 40;
// What counts as the light picture before the runs begin.
constexpr int lightEnough = 600;

// A started command, watched through a process descriptor so that its end is seen while waiting for
// anything else.
struct Run {
    Clock::time_point started = Clock::now();
    pid_t pid = -1;
    int ended = -1;
    std::optional<double> exitMs;
    int status = -1;

    explicit Run(const std::vector<std::string>& command) : pid(startCommand(command)) {
        if (pid > 0) ended = static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
    }
    ~Run() {
        if (ended >= 0) {
            ::close(ended);
            ::waitpid(pid, nullptr, 0);
        }
    }
    void noteEnd() {
        exitMs = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
        ::close(ended);
        ended = -1;
        ::waitpid(pid, &status, 0);
    }
};

// Reads one pixel of the output as the compositor shows it.
class PixelProbe {
public:
    virtual ~PixelProbe() = default;
    // The pixel's brightness, 0 to 765; none when the compositor refused. `run`'s end is noted meanwhile.
    virtual std::optional<int> brightness(Run* run) = 0;
    // Waits until `done` holds or the patience runs out, noting `run`'s end.
    virtual bool waitUntil(const std::function<bool()>& done, Run* run) = 0;
};

// Waits until the middle pixel is `wanted`, noting `run`'s end meanwhile; the milliseconds it took from
// `run`'s start.
std::optional<double> waitForPixel(PixelProbe& probe, Run* run, Clock::time_point since,
                                   const std::function<bool(int)>& wanted) {
    while (Clock::now() - since < giveUpAfter) {
        const std::optional<int> value = probe.brightness(run);
        if (value && wanted(*value)) return std::chrono::duration<double, std::milli>(Clock::now() - since).count();
    }
    return std::nullopt;
}

// The runs `options` ask for, with `probe` watching; prints the line of JSON and returns the exit status.
// `tool` names the probe in its messages.
inline int measureRuns(const char* tool, PixelProbe& probe, const Options& options) {
    const auto isLight = [](int value) { return value >= lightEnough; };
    const std::optional<int> light =
        options.untilExit || !waitForPixel(probe, nullptr, Clock::now(), isLight) ? std::nullopt : probe.brightness(nullptr);
    if (!options.untilExit && !light) {
        std::fprintf(stderr, "%s: the output shows no light picture\n", tool);
        return 1;
    }
    std::vector<double> samples;
    std::vector<double> exits;
    // When each run began on the system's monotonic clock, which programs' logs can be set against.
    std::vector<double> starts;
    for (int i = 0; i < options.runs; ++i) {
        Run run(options.trigger);
        starts.push_back(std::chrono::duration<double, std::milli>(run.started.time_since_epoch()).count());
        if (run.ended < 0) {
            std::fprintf(stderr, "%s: cannot start %s\n", tool, options.trigger[0].c_str());
            return 1;
        }
        if (!options.untilExit) {
            const auto dimmed = waitForPixel(probe, &run, run.started, [&](int value) { return value < *light - darkerBy; });
            if (!dimmed) {
                std::fprintf(stderr, "%s: no overlay appeared within 10 s\n", tool);
                return 1;
            }
            samples.push_back(*dimmed);
        }
        if (!probe.waitUntil([&run] { return run.exitMs.has_value(); }, &run) || run.status != 0) {
            std::fprintf(stderr, "%s: %s did not end well within 10 s\n", tool, options.trigger[0].c_str());
            return 1;
        }
        exits.push_back(*run.exitMs);
        if (options.untilExit) continue;
        Run cancel(options.cancel);
        if (!waitForPixel(probe, &cancel, Clock::now(), [&](int value) { return value >= *light - darkerBy / 4; })) {
            std::fprintf(stderr, "%s: the overlay did not go away after the cancel command\n", tool);
            return 1;
        }
        // The tool tidies up after a cancel before it takes the next request.
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
    }
    std::printf("{\"runs\": %d, \"median_ms\": %.1f, \"exit_median_ms\": %.1f, %s, %s, %s}\n", options.runs,
                samples.empty() ? median(exits) : median(samples), median(exits),
                jsonList("samples_ms", samples).c_str(), jsonList("exit_samples_ms", exits).c_str(),
                jsonList("start_ms", starts).c_str());
    return 0;
}

}  // namespace quorvel::latency
