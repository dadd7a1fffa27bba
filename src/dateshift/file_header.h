#pragma once

#include <array>
#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel::DateShiftEngine {

// The first bytes of a regular file, enough for every format check the date readers make.
struct FileHeader {
    static constexpr std::size_t capacity = 4096;
    std::array<unsigned char, capacity> bytes{};
    std::size_t size = 0;

    const unsigned char* data() const { return bytes.data(); }
    // The bytes at `offset` as text, empty when the header is shorter.
    std::string_view text(std::size_t offset, std::size_t length) const;
};

// Empty for anything but a readable regular file: a pipe or a device is never read, since opening
// one can block or never end.
FileHeader readFileHeader(const std::string& path);

// Up to `limit` leading bytes of a regular file; empty for anything else.
std::vector<unsigned char> readFilePrefix(const std::string& path, std::size_t limit);

}  // namespace quorvel::DateShiftEngine
