#pragma once

// What the on-screen latency probes share: their command line, starting the commands they time, and the
// median of what they measured.
#include <spawn.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

namespace quorvel::latency {

struct Options {
    int runs = 15;
    // Only the trigger command's run time is taken; there is no overlay to wait for or cancel.
    bool untilExit = false;
    std::vector<std::string> cancel;
    std::vector<std::string> trigger;
};

// `--runs N`, `--cancel "command"` or (where `untilExitOffered`) `--until-exit`, then `--` and the
// trigger command; none when anything is missing or unknown.
inline std::optional<Options> parseOptions(int argc, char** argv, bool untilExitOffered) {
    Options options;
    int i = 1;
    for (; i < argc && std::strcmp(argv[i], "--") != 0; ++i) {
        if (std::strcmp(argv[i], "--runs") == 0 && i + 1 < argc) {
            options.runs = std::atoi(argv[++i]);
        } else if (std::strcmp(argv[i], "--cancel") == 0 && i + 1 < argc) {
            options.cancel = {"/bin/sh", "-c", argv[++i]};
        } else if (untilExitOffered && std::strcmp(argv[i], "--until-exit") == 0) {
            options.untilExit = true;
        } else {
            return std::nullopt;
        }
    }
    for (++i; i < argc; ++i) {
        options.trigger.emplace_back(argv[i]);
    }
    if (options.runs < 1 || options.trigger.empty() || options.untilExit == !options.cancel.empty()) {
        return std::nullopt;
    }
    return options;
}

// The command's process, or -1 when it cannot start.
inline pid_t startCommand(const std::vector<std::string>& command) {
    std::vector<char*> arguments;
    for (const std::string& argument : command) {
        arguments.push_back(const_cast<char*>(argument.c_str()));
    }
    arguments.push_back(nullptr);
    pid_t pid = -1;
    if (posix_spawnp(&pid, arguments[0], nullptr, nullptr, arguments.data(), environ) != 0) {
        return -1;
    }
    return pid;
}

inline double median(std::vector<double> samples) {
    std::sort(samples.begin(), samples.end());
    const std::size_t middle = samples.size() / 2;
    return samples.size() % 2 == 1 ? samples[middle] : (samples[middle - 1] + samples[middle]) / 2;
}

// `"NAME": [a, b, …]` for a JSON object.
inline std::string jsonList(const char* name, const std::vector<double>& samples) {
    std::string list = std::string("\"") + name + "\": [";
    for (std::size_t i = 0; i < samples.size(); ++i) {
        char number[32];
        std::snprintf(number, sizeof number, "%s%.1f", i == 0 ? "" : ", ", samples[i]);
        list += number;
    }
    return list + "]";
}

}  // namespace quorvel::latency
