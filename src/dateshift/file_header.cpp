#include "file_header.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel::DateShiftEngine {

std::string_view FileHeader::text(std::size_t offset, std::size_t length) const {
    if (offset + length > size) return {};
    return {reinterpret_cast<const char*>(bytes.data()) + offset, length};
}

FileHeader readFileHeader(const std::string& path) {
    FileHeader header;
    // Non-blocking, so that opening a pipe returns at once; it is then refused as not regular.
    const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return header;
    struct stat info {};
    if (fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) {
        while (header.size < FileHeader::capacity) {
            const ssize_t got = read(fd, header.bytes.data() + header.size, FileHeader::capacity - header.size);
            if (got <= 0) break;
            header.size += static_cast<std::size_t>(got);
        }
    }
    close(fd);
    return header;
}

}  // namespace quorvel::DateShiftEngine
