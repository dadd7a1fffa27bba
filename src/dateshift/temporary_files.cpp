/*
 * Helpers for private files and folders. New content is written to a uniquely named staging
 * sibling and renamed into place. Private temporary folders are made under a held OwnerLock.
 * Staging files and folders whose owner no longer holds the lock are removed. Staging names have
 * the form "<name>.<UUID>.tmp" with the uppercase UUID from newUuidText, which is what
 * isStagingName recognises when forEachAbandoned walks a folder.
 */
#include "dateshift/temporary_files.h"

#include "image_output/atomic_file.h"

#include <fcntl.h>
#include <sys/random.h>
#include <sys/stat.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

namespace quorvel {

namespace {

// "<path>: <reason>", the way command-line tools word it.
PosixError errorAt(const std::string& path, int code) {
    return {code, path + ": " + std::strerror(code)};
}

constexpr std::string_view stagingSuffix = ".tmp";
constexpr std::size_t uuidLength = 36;

bool isUuidText(std::string_view text) {
    if (text.size() != uuidLength) return false;
    for (std::size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        const bool hyphen = i == 8 || i == 13 || i == 18 || i == 23;
        // Only uppercase hex is accepted, matching the "%02X" used by newUuidText. Hyphens must
        // sit at 8, 13, 18 and 23.
        if (hyphen ? c != '-' : !((c >= '0' && c <= '9') || (c >= 'A' && c <= 'F'))) return false;
    }
    return true;
}

// "<name>.<UUID>.tmp", as writeNewFileAtomically names the sibling it writes first.
bool isStagingName(std::string_view name) {
    if (!name.ends_with(stagingSuffix)) return false;
    name.remove_suffix(stagingSuffix.size());
    // At least one character must come before the dot, so "a.<UUID>" (38 characters) is the
    // shortest match.
    return name.size() > uuidLength + 1 && name[name.size() - uuidLength - 1] == '.' &&
           isUuidText(name.substr(name.size() - uuidLength));
}

}  // namespace

std::optional<PosixError> syncFolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    // A bare file name has no parent, so the current folder is synced.
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errorAt(folder, errno);
    const bool synced = ::fsync(fd) == 0;
    // errno is saved before close can overwrite it.
    const int code = errno;
    ::close(fd);
    if (!synced) return errorAt(folder, code);
    return std::nullopt;
}

std::optional<PosixError> makePrivateFolders(const std::string& folder) {
    // The search starts at 1 so a leading '/' yields no empty part. "/a/b" makes "/a" and then
    // "/a/b", each with mode 0700. Folders that already exist keep their own modes.
    for (std::size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        const std::string part = folder.substr(0, slash);
        if (::mkdir(part.c_str(), 0700) != 0 && errno != EEXIST) return errorAt(part, errno);
        if (slash == std::string::npos) return std::nullopt;
    }
}

std::string temporaryFolder() {
    const char* fromEnvironment = std::getenv("TMPDIR");
    std::string folder = fromEnvironment != nullptr && *fromEnvironment != '\0' ? fromEnvironment : "/tmp";
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    return folder;
}

std::string newUuidText() {
    std::array<std::uint8_t, 16> bytes{};
    std::size_t filled = 0;
    while (filled < bytes.size()) {
        // getrandom may fill fewer bytes than asked, so the loop runs until all 16 are set.
        const ssize_t got = getrandom(bytes.data() + filled, bytes.size() - filled, 0);
        if (got < 0) {
            if (errno == EINTR) continue;
            std::abort();  // the kernel's random source is always there on supported systems
        }
        filled += static_cast<std::size_t>(got);
    }
    bytes[6] = static_cast<std::uint8_t>((bytes[6] & 0x0F) | 0x40);  // version 4
    bytes[8] = static_cast<std::uint8_t>((bytes[8] & 0x3F) | 0x80);  // RFC 4122 variant
    std::string text;
    text.reserve(36);
    char hex[3];
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // Hyphens before bytes 4, 6, 8 and 10 give groups of 8-4-4-4-12 hex digits, 36 characters
        // in all.
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

namespace {

// Writes a sibling of `path`, then renames it to `path` with the renameat2 `flags`.
std::optional<PosixError> writeAtomically(const std::string& path, std::string_view content, bool onDisk, unsigned flags) {
    const std::string staging = path + "." + newUuidText() + std::string(stagingSuffix);
    // O_EXCL together with a fresh UUID name gives a new file that only its owner can read (0600).
    const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errorAt(staging, errno);
    std::optional<OwnerLock> held = OwnerLock::hold(fd);
    if (!held) return errorAt(staging, EAGAIN);  // a cleanup took it the moment it was made
    // When writing or syncing fails, the staging file is removed and `path` is not touched.
    if (!writeAll(held->descriptor(), content) || (onDisk && ::fsync(held->descriptor()) != 0)) {
        const PosixError error = errorAt(staging, errno);
        ::unlink(staging.c_str());
        return error;
    }
    // Renamed while still held, so that no cleanup takes it for abandoned in between.
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, path.c_str(), flags) != 0) {
        const PosixError error = errorAt(path, errno);
        ::unlink(staging.c_str());
        return error;
    }
    // If the lock cannot be released, the file now at `path` is removed.
    if (!held->release()) {
        const PosixError error = errorAt(path, errno);
        ::unlink(path.c_str());
        return error;
    }
    // Syncing the folder makes the rename itself reach the disk.
    if (onDisk) return syncFolderOf(path);
    return std::nullopt;
}

}  // namespace

std::optional<PosixError> writeNewFileAtomically(const std::string& path, std::string_view content, bool onDisk) {
    return writeAtomically(path, content, onDisk, RENAME_NOREPLACE);
}

std::optional<PosixError> replaceFileAtomically(const std::string& path, std::string_view content, bool onDisk) {
    return writeAtomically(path, content, onDisk, 0);
}

void removeAbandonedStagingFiles(const std::string& folder) {
    // The callback unlinks each abandoned staging file forEachAbandoned hands it.
    forEachAbandoned(folder, isStagingName, false,
                     [](const std::string& path, const OwnerLock&) { ::unlink(path.c_str()); });
}

std::optional<PrivateFolder> PrivateFolder::make(const std::string& parent, const std::string& prefix, PosixError& error) {
    // mkdtemp replaces the XXXXXX and creates the folder with mode 0700.
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = errorAt(pattern, errno);
        return std::nullopt;
    }
    const int fd = ::open(pattern.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (fd < 0) {
        error = errorAt(pattern, errno);
        ::rmdir(pattern.c_str());
        return std::nullopt;
    }
    std::optional<OwnerLock> held = OwnerLock::hold(fd);
    if (!held) {
        error = errorAt(pattern, EAGAIN);  // a cleanup took it the moment it was made
        return std::nullopt;
    }
    // The folder stays locked for as long as the PrivateFolder lives.
    return PrivateFolder(std::move(pattern), std::move(*held));
}

PrivateFolder::~PrivateFolder() {
    // An empty path means no folder is owned, so nothing is removed.
    if (folderPath.empty()) return;
    // Links inside are removed, never followed. The lock goes after the folder.
    std::error_code ignored;
    // Errors are ignored: a destructor has no way to report them.
    std::filesystem::remove_all(folderPath, ignored);
}

void removeAbandonedFolders(const std::string& parent, std::string_view prefix) {
    // Any entry whose name starts with `prefix` is a candidate. forEachAbandoned decides which of
    // them are abandoned.
    const auto named = [prefix](std::string_view name) { return name.starts_with(prefix); };
    // Only we can change what is inside (0700, ours), so removing by name is safe once held.
    forEachAbandoned(parent, named, true, [](const std::string& path, const OwnerLock&) {
        std::error_code ignored;
        std::filesystem::remove_all(path, ignored);
    });
}

}  // namespace quorvel
