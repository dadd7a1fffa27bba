#pragma once

#include <optional>
#include <string>

namespace quorvel {

// The whole content of a regular file; nothing for anything else (a FIFO would keep a reader
// waiting for ever) and for a link, whatever it leads to.
std::optional<std::string> readRegularFile(const std::string& path);

// Everything `fd` holds from where it stands; nothing when reading fails.
std::optional<std::string> readRest(int fd);

}  // namespace quorvel
