#include "dateshift/file_header.h"

#include <algorithm>

namespace quorvel::DateShiftEngine {

std::string_view FileHeader::text(std::size_t offset, std::size_t length) const {
    if (offset + length > size) return {};
    return {reinterpret_cast<const char*>(bytes.data()) + offset, length};
}

namespace {

// Stops at the size the file had when opened, which spares the read that would only find its end.
std::size_t readStart(const QuietFile& file, unsigned char* buffer, std::size_t capacity) {
    return file.readAt(0, buffer, static_cast<std::size_t>(std::min<std::uint64_t>(capacity, file.size())));
}

}  // namespace

FileHeader readFileHeader(const QuietFile& file) {
    FileHeader header;
    header.size = readStart(file, header.bytes.data(), FileHeader::capacity);
    return header;
}

std::vector<unsigned char> readFilePrefix(const QuietFile& file, std::size_t limit) {
    std::vector<unsigned char> bytes(limit);
    bytes.resize(readStart(file, bytes.data(), limit));
    return bytes;
}

}  // namespace quorvel::DateShiftEngine
