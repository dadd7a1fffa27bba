#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include <sys/stat.h>

namespace quorvel {

// Tells whether whoever made a scratch file or folder still lives. The maker holds an exclusive
// lock (flock) on it for as long as it keeps it; the kernel lets go of the lock when the maker
// ends, however it ends, SIGKILL included. So a lock that another process can take proves that
// the maker is gone, whatever the clock says and however many instances and users share the
// folder.
class OwnerLock {
public:
    // Locks what `fd` refers to: a file or folder made a moment ago, which the lock now owns.
    // Nothing when a cleanup in another process took it first or has removed it already; the
    // maker then gives it up.
    static std::optional<OwnerLock> hold(int fd);
    // Opens `path` without following a link or waiting (a FIFO answers at once) and takes its
    // lock, when it is a folder (`folder`) or else a regular file, owned by us, still there, and
    // nobody holds it.
    static std::optional<OwnerLock> takeAbandoned(const std::string& path, bool folder);

    OwnerLock(OwnerLock&& other) noexcept;
    OwnerLock& operator=(OwnerLock&&) = delete;
    OwnerLock(const OwnerLock&) = delete;
    OwnerLock& operator=(const OwnerLock&) = delete;
    ~OwnerLock();

    int descriptor() const { return fd; }
    // The file or folder as it was when the lock was taken.
    const struct stat& info() const { return infoWhenTaken; }
    // Lets go now; false when closing reported an error (a write that did not reach the disk).
    bool release();

private:
    OwnerLock(int fd, const struct stat& info) : fd(fd), infoWhenTaken(info) {}

    int fd = -1;
    struct stat infoWhenTaken {};
};

// Calls `remove` for every entry of `folder` whose name `wanted` accepts and that takeAbandoned
// takes (a folder when `folders`, else a regular file), while it holds it.
void forEachAbandoned(const std::string& folder, const std::function<bool(std::string_view name)>& wanted, bool folders,
                      const std::function<void(const std::string& path, const OwnerLock& held)>& remove);

}  // namespace quorvel
