/*
 * Implements the flock-based test of whether the maker of a scratch file or folder is gone, and a
 * sweep that hands each abandoned entry of a folder to a removal callback while its lock is held.
 */
#include "dateshift/owner_lock.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <utility>

namespace quorvel {

std::optional<OwnerLock> OwnerLock::hold(int fd) {
    struct stat info {};
    // A cleanup removes only while it holds the lock, so once we hold it, a link count above zero
    // shows that nobody removed it in between.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::fstat(fd, &info) != 0 || info.st_nlink == 0) {
        ::close(fd);
        // hold takes fd over either way: on failure it is closed here.
        return std::nullopt;
    }
    return OwnerLock(fd, info);
}

std::optional<OwnerLock> OwnerLock::takeAbandoned(const std::string& path, bool folder) {
    const int flags = O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | (folder ? O_DIRECTORY : 0);
    const int fd = ::open(path.c_str(), flags);
    if (fd < 0) return std::nullopt;
    struct stat info {};
    // Only regular files or folders owned by the effective user are taken.
    if (::fstat(fd, &info) != 0 || (folder ? !S_ISDIR(info.st_mode) : !S_ISREG(info.st_mode)) ||
        info.st_uid != ::geteuid()) {
        ::close(fd);
        return std::nullopt;
    }
    return hold(fd);
}

// The source is left at -1, so its destructor closes nothing.
OwnerLock::OwnerLock(OwnerLock&& other) noexcept
    : fd(std::exchange(other.fd, -1)), infoWhenTaken(other.infoWhenTaken) {}

OwnerLock::~OwnerLock() { release(); }

bool OwnerLock::release() {
    // A second release, or one on a moved-from lock, does nothing and reports success.
    if (fd < 0) return true;
    return ::close(std::exchange(fd, -1)) == 0;
}

void forEachAbandoned(const std::string& folder, const std::function<bool(std::string_view name)>& wanted, bool folders,
                      const std::function<void(const std::string& path, const OwnerLock& held)>& remove) {
    DIR* entries = ::opendir(folder.c_str());
    if (entries == nullptr) return;
    while (const dirent* entry = ::readdir(entries)) {
        if (!wanted(entry->d_name)) continue;
        const std::string path = folder + "/" + entry->d_name;
        // held lives until this statement ends, so the lock stays held through remove and is let
        // go afterwards.
        if (const std::optional<OwnerLock> held = OwnerLock::takeAbandoned(path, folders)) remove(path, *held);
    }
    ::closedir(entries);
}

}  // namespace quorvel
