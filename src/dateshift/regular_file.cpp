/*
 * Reads whole files through one descriptor. The path is opened without following a final link and
 * without blocking, fstat on that same descriptor checks for a regular file, and readRest then
 * reads to end of file.
 */
#include "dateshift/regular_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

namespace quorvel {

std::optional<std::string> readRegularFile(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    std::optional<std::string> text;
    if (::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)) text = readRest(fd);
    ::close(fd);
    return text;
}

std::optional<std::string> readRest(int fd) {
    std::string text;
    char buffer[65536];
    for (ssize_t got; (got = ::read(fd, buffer, sizeof buffer)) != 0;) {
        // Interrupted reads are retried. Any other error throws away what was already read.
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        text.append(buffer, static_cast<std::size_t>(got));
    }
    return text;
}

}  // namespace quorvel
