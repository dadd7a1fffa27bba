#include "file_header.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::DateShiftEngine {

std::string_view FileHeader::text(std::size_t offset, std::size_t length) const {
    if (offset + length > size) return {};
    return {reinterpret_cast<const char*>(bytes.data()) + offset, length};
}

namespace {

// Reads up to `capacity` bytes into `buffer`; the count read. Non-blocking, so that opening a
// pipe returns at once; it is then refused as not regular. Looking at a file's dates should not
// move its access date, so the read leaves it alone where the system lets us (own files).
std::size_t readRegularFile(const std::string& path, unsigned char* buffer, std::size_t capacity) {
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = open(path.c_str(), flags | O_NOATIME);
    if (fd < 0 && errno == EPERM) fd = open(path.c_str(), flags);
    if (fd < 0) return 0;
    std::size_t size = 0;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        // Stops at the size the file reports, which spares the read that would only find its end.
        while (size < capacity) {
            const ssize_t got = read(fd, buffer + size, capacity - size);
            if (got <= 0) break;
            size += static_cast<std::size_t>(got);
            if (size >= static_cast<std::size_t>(info.st_size)) break;
        }
    }
    close(fd);
    return size;
}

}  // namespace

FileHeader readFileHeader(const std::string& path) {
    FileHeader header;
    header.size = readRegularFile(path, header.bytes.data(), FileHeader::capacity);
    return header;
}

std::vector<unsigned char> readFilePrefix(const std::string& path, std::size_t limit) {
    std::vector<unsigned char> bytes(limit);
    bytes.resize(readRegularFile(path, bytes.data(), limit));
    return bytes;
}

}  // namespace quorvel::DateShiftEngine
