#include "finder_extension/runtime_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quorvel {
namespace {

std::string temporaryFolder() {
    const char* configured = std::getenv("TMPDIR");
    std::string folder = configured != nullptr && configured[0] == '/' ? configured : "/tmp";
    while (folder.size() > 1 && folder.ends_with('/')) folder.pop_back();
    return folder;
}

// Empty when `path` itself (not a link to it) is a folder of ours without any of `forbidden` mode bits;
// otherwise what is wrong with it.
std::string folderProblem(const std::string& path, mode_t forbidden) {
    struct stat info {};
    if (lstat(path.c_str(), &info) != 0) return path + " cannot be examined: " + std::strerror(errno);
    if (!S_ISDIR(info.st_mode)) return path + " is not a folder";
    if (info.st_uid != geteuid()) return path + " belongs to another user (uid " + std::to_string(info.st_uid) + ")";
    if ((info.st_mode & forbidden) != 0) return path + " is open to other users";
    return {};
}

}  // namespace

RuntimeFolder chooseRuntimeFolder() {
    if (const char* runtime = std::getenv("XDG_RUNTIME_DIR"); runtime != nullptr && runtime[0] == '/') {
        if (folderProblem(runtime, S_IWGRP | S_IWOTH).empty()) return {runtime, {}};
    }
    const std::string own = temporaryFolder() + "/quorvel-" + std::to_string(geteuid());
    if (mkdir(own.c_str(), 0700) != 0 && errno != EEXIST) {
        return {std::nullopt, own + " cannot be made: " + std::strerror(errno)};
    }
    // Somebody else may have made it first, to listen in our place.
    if (std::string problem = folderProblem(own, S_IRWXG | S_IRWXO); !problem.empty()) return {std::nullopt, problem};
    return {own, {}};
}

}  // namespace quorvel
