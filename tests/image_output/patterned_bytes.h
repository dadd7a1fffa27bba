#pragma once

#include <cstddef>
#include <string>

namespace quorvel {

// `size` bytes that differ from one position to the next and from one `seed` to another, so that a
// file holding part of them, or another write's, shows.
inline std::string patternedBytes(std::size_t size, unsigned seed) {
    std::string bytes(size, '\0');
    unsigned state = seed * 2654435761u + 1;
    for (char& byte : bytes) {
        state = state * 1103515245u + 12345u;
        byte = static_cast<char>(state >> 16);
    }
    return bytes;
}

}  // namespace quorvel
