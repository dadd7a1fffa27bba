#pragma once

#include <string>

namespace quorvel {

// A failed file-system call: the errno it left and the text to show for it.
struct PosixError {
    int code = 0;
    std::string description;
};

}  // namespace quorvel
