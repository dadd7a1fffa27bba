#include "image_output/atomic_file.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <random>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace quorvel {
namespace {

// The user's words for an errno. `replacing`: the call that failed was about the old file, not the folder.
std::string plainReason(int code, bool replacing) {
    switch (code) {
    case ENOSPC:
    case EDQUOT:
        return "The disk is full.";
    case EACCES:
    case EPERM:
        return replacing ? "You don't have permission to replace this file."
                         : "You don't have permission to save in this folder.";
    case EROFS:
        return "The disk is read-only.";
    case ENOENT:
    case ENOTDIR:
        return "The folder doesn't exist.";
    case ENAMETOOLONG:
        return "The file name is too long.";
    default:
        return std::string(std::strerror(code)) + ".";
    }
}

FileWriteFailure failure(int code, bool replacing = false) { return {code, plainReason(code, replacing)}; }

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    return slash == 0 ? "/" : path.substr(0, slash);
}

// The file a link at `path` points at, so that replacing it keeps the link; `path` itself otherwise,
// a dangling link included.
std::string followingLink(const std::string& path) {
    struct stat info {};
    if (::lstat(path.c_str(), &info) != 0 || !S_ISLNK(info.st_mode)) return path;
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr), &std::free);
    return resolved ? std::string(resolved.get()) : path;
}

std::string randomLetters() {
    static constexpr std::string_view alphabet = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    std::random_device source;
    std::string letters(8, ' ');
    for (char& letter : letters) letter = alphabet[source() % alphabet.size()];
    return letters;
}

// Creates the hidden file with a name nobody has; -1 with errno set when it cannot be made.
int createStagingFile(const std::string& folder, mode_t mode, std::string& name) {
    for (int attempt = 0; attempt < 100; ++attempt) {
        name = folder + "/" + std::string(stagingFilePrefix) + randomLetters();
        const int fd = ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    return -1;
}

// Gives the staged file its name. `keep`: never over a taken name; where the file system cannot
// rename that way (NFS, some FUSE file systems), a hard link does the same.
bool publish(const std::string& staging, const std::string& path, ExistingFile existing) {
    if (existing == ExistingFile::replace) return ::rename(staging.c_str(), path.c_str()) == 0;
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, path.c_str(), RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL || ::link(staging.c_str(), path.c_str()) != 0) return false;
    ::unlink(staging.c_str());
    return true;
}

// Makes the new name last through a power cut. The file is complete under its name by now, so a
// folder that cannot be flushed (some file systems refuse) does not make the save a failure.
void syncFolder(const std::string& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    ::fsync(fd);
    ::close(fd);
}

}  // namespace

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::optional<FileWriteFailure> writeFileAtomically(const std::string& requested, std::string_view bytes,
                                                    ExistingFile existing) {
    const std::string path = existing == ExistingFile::replace ? followingLink(requested) : requested;
    struct stat old {};
    const bool replacing = ::stat(path.c_str(), &old) == 0;
    if (!replacing && errno != ENOENT) return failure(errno);
    const std::string folder = folderOf(path);
    if (replacing) {
        if (existing == ExistingFile::keep) return failure(EEXIST);
        if (!S_ISREG(old.st_mode)) return FileWriteFailure{EISDIR, "A folder or a special file already has that name."};
        // The folder comes first: while it is closed to us, the file is not what stands in the way. An open
        // folder would let us rename over a file that we may not write; a write into that file would be
        // refused, and so is this.
        if (::faccessat(AT_FDCWD, folder.c_str(), W_OK, AT_EACCESS) != 0) return failure(errno);
        if (::faccessat(AT_FDCWD, path.c_str(), W_OK, AT_EACCESS) != 0) return failure(errno, true);
    }
    std::string staging;
    // A replacement starts private and takes the old file's bits before any byte is written; where the file
    // system keeps no modes, it stays private.
    const int fd = createStagingFile(folder, replacing ? 0600 : 0666, staging);
    if (fd < 0) return failure(errno);
    if (replacing) ::fchmod(fd, old.st_mode & 07777 & ~(S_ISUID | S_ISGID));
    const bool written = writeAll(fd, bytes) && ::fdatasync(fd) == 0;
    const int writeError = errno;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed) {
        const int code = written ? errno : writeError;
        ::unlink(staging.c_str());
        return failure(code);
    }
    if (!publish(staging, path, existing)) {
        const int code = errno;
        ::unlink(staging.c_str());
        return failure(code, replacing);
    }
    syncFolder(folder);
    return std::nullopt;
}

}  // namespace quorvel
