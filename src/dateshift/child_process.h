#pragma once

#include "dateshift/posix_error.h"

#include <optional>
#include <string>
#include <vector>

namespace quorvel {

// How a child process ended, with everything it wrote.
struct ChildOutcome {
    std::optional<PosixError> startError;  // set when the process could not be started at all
    bool exited = false;                   // false: ended by a signal
    int code = 0;                          // the exit status, or the number of that signal
    std::string standardOutput;
    std::string standardError;
};

// Runs `executable` with `arguments` (argv[0] is the executable itself) in `workingDirectory`,
// with standard input and the environment inherited, and waits for it. Standard output and
// standard error are read concurrently, so a child that fills one pipe never blocks. Should the
// calling thread end first (the program killed), the child is sent SIGINT.
ChildOutcome runChildProcess(const std::string& executable, const std::vector<std::string>& arguments,
                             const std::string& workingDirectory);

}  // namespace quorvel
