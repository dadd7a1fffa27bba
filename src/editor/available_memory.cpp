/*
 * Reads the kernel's MemAvailable estimate from /proc/meminfo; when that file or line is missing,
 * it falls back to free pages times page size from sysconf.
 */
#include "editor/available_memory.h"

#include <unistd.h>

#include <fstream>
#include <string>

namespace quorvel {
namespace {

std::optional<std::uint64_t> memAvailableFromProc() {
    std::ifstream meminfo("/proc/meminfo");
    const std::string key = "MemAvailable:";
    for (std::string line; std::getline(meminfo, line);) {
        if (line.starts_with(key)) {
            // "MemAvailable:   22006708 kB"
            return std::stoull(line.substr(key.size())) * 1024;
        }
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::uint64_t> availableMemory() {
    if (const std::optional<std::uint64_t> available = memAvailableFromProc()) {
        return available;
    }
    const long pages = sysconf(_SC_AVPHYS_PAGES);
    const long pageSize = sysconf(_SC_PAGESIZE);
    // sysconf gives -1 when a value is unavailable.
    if (pages <= 0 || pageSize <= 0) {
        return std::nullopt;
    }
    return static_cast<std::uint64_t>(pages) * static_cast<std::uint64_t>(pageSize);
}

}  // namespace quorvel
