/*
 * Marks the 2 MiB-aligned part of a buffer for transparent huge pages.
 */
#include "image_output/huge_pages.h"

#include <sys/mman.h>

#include <cstdint>

namespace quorvel {

void adviseHugePages(void* data, std::size_t size) {
    constexpr std::uintptr_t hugePage = std::uintptr_t{1} << 21;
    // Start rounds up and end rounds down. With data at 0x100000 and size 4 MiB, the range covers
    // 0x200000 to 0x400000.
    const auto start = (reinterpret_cast<std::uintptr_t>(data) + hugePage - 1) & ~(hugePage - 1);
    const auto end = (reinterpret_cast<std::uintptr_t>(data) + size) & ~(hugePage - 1);
    if (end > start) {
        madvise(reinterpret_cast<void*>(start), end - start, MADV_HUGEPAGE);
    }
}

}  // namespace quorvel
