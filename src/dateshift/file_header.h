#pragma once

#include "dateshift/quiet_file.h"

#include <array>
#include <cstddef>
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

// Empty for a file that could not be opened (anything but a readable regular file).
FileHeader readFileHeader(const QuietFile& file);

// Up to `limit` leading bytes; empty for a file that could not be opened.
std::vector<unsigned char> readFilePrefix(const QuietFile& file, std::size_t limit);

}  // namespace quorvel::DateShiftEngine
