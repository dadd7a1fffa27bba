#include "dateshift/quiet_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel::DateShiftEngine {

QuietFile::QuietFile(const std::string& path) {
    // Non-blocking, so that opening a pipe returns at once; it is then refused as not regular.
    constexpr int flags = O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY;
    int fd = ::open(path.c_str(), flags | O_NOATIME);
    const bool refused = fd < 0 && errno == EPERM;  // not our file
    if (refused) fd = ::open(path.c_str(), flags);
    if (fd < 0) return;
    if (::fstat(fd, &opened) != 0 || !S_ISREG(opened.st_mode)) {
        ::close(fd);
        return;
    }
    openFd = fd;
    putAccessDateBack = refused;
}

QuietFile::~QuietFile() {
    if (openFd < 0) return;
    struct stat now {};
    if (putAccessDateBack && ::fstat(openFd, &now) == 0 &&
        (now.st_atim.tv_sec != opened.st_atim.tv_sec || now.st_atim.tv_nsec != opened.st_atim.tv_nsec)) {
        // Allowed only to the owner on most file systems; where the server decides (network
        // shares), writing to the file may be enough. A refusal leaves nothing else to do.
        const timespec times[2] = {opened.st_atim, {0, UTIME_OMIT}};
        (void)::futimens(openFd, times);
    }
    ::close(openFd);
}

std::size_t QuietFile::readAt(std::uint64_t offset, void* buffer, std::size_t length) const {
    if (openFd < 0) return 0;
    auto* bytes = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < length) {
        const ssize_t got = ::pread(openFd, bytes + done, length - done, static_cast<off_t>(offset + done));
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) break;
        done += static_cast<std::size_t>(got);
    }
    return done;
}

}  // namespace quorvel::DateShiftEngine
