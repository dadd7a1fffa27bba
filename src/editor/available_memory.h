#pragma once

#include <cstdint>
#include <optional>

namespace quorvel {

// The bytes of memory the system can give now without swapping: the kernel's estimate of available
// memory (free memory plus caches it can drop), or only the free pages where there is no estimate.
// None when neither can be read.
std::optional<std::uint64_t> availableMemory();

}  // namespace quorvel
