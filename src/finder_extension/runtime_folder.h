#pragma once

#include <optional>
#include <string>

namespace quorvel {

// The folder of this user's own where the running application keeps its lock and socket, and where a
// selection too large for a URL waits for it.
struct RuntimeFolder {
    // None when no folder can be had safely; `problem` then says why, for standard error.
    std::optional<std::string> path;
    std::string problem;
};

// $XDG_RUNTIME_DIR when it is a folder of ours that group and others cannot write to (after `su` it may
// still name the other user's); otherwise <temporary folder>/quorvel-<uid>, made 0700 and taken only when
// it is ours and closed to everybody else.
RuntimeFolder chooseRuntimeFolder();

}  // namespace quorvel
