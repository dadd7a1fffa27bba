#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <sys/stat.h>

namespace quorvel::DateShiftEngine {

// A regular file opened for reading in a way that leaves its access date as it was: looking at a
// file's dates must not change the dates the user came to manage. O_NOATIME is used where the
// kernel allows it (the user's own files); where it is refused, the access date read at opening
// is put back on closing, where the file system lets us. Anything but a regular file (a pipe, a
// device) is never opened for reading, since reading one can block or never end.
class QuietFile {
public:
    explicit QuietFile(const std::string& path);
    ~QuietFile();
    QuietFile(const QuietFile&) = delete;
    QuietFile& operator=(const QuietFile&) = delete;

    bool isOpen() const { return openFd >= 0; }
    int descriptor() const { return openFd; }
    // The size when it was opened.
    std::uint64_t size() const { return static_cast<std::uint64_t>(opened.st_size); }

    // Reads up to `length` bytes at `offset`, retrying short reads; the count read.
    std::size_t readAt(std::uint64_t offset, void* buffer, std::size_t length) const;

private:
    int openFd = -1;
    struct stat opened {};
    bool putAccessDateBack = false;
};

}  // namespace quorvel::DateShiftEngine
