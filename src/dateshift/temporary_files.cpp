#include "temporary_files.h"

#include <array>
#include <cerrno>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include <fcntl.h>
#include <sys/random.h>
#include <unistd.h>

namespace quorvel {

namespace {

// "<path>: <reason>", the way command-line tools word it.
PosixError errorAt(const std::string& path, int code) {
    return {code, path + ": " + std::strerror(code)};
}

bool writeAll(int fd, std::string_view content) {
    while (!content.empty()) {
        const ssize_t written = ::write(fd, content.data(), content.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        content.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

// Makes a rename in the folder holding `path` last through a crash.
std::optional<PosixError> syncFolderOf(const std::string& path) {
    const std::string folder = std::filesystem::path(path).parent_path().string();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return errorAt(folder, errno);
    const bool synced = ::fsync(fd) == 0;
    const int code = errno;
    ::close(fd);
    if (!synced) return errorAt(folder, code);
    return std::nullopt;
}

}  // namespace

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
        if (i == 4 || i == 6 || i == 8 || i == 10) text += '-';
        std::snprintf(hex, sizeof hex, "%02X", bytes[i]);
        text += hex;
    }
    return text;
}

namespace {

// Writes a sibling of `path`, then renames it to `path` with the renameat2 `flags`.
std::optional<PosixError> writeAtomically(const std::string& path, std::string_view content, bool onDisk, unsigned flags) {
    const std::string staging = path + "." + newUuidText() + ".tmp";
    const int fd = ::open(staging.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return errorAt(staging, errno);
    const bool written = writeAll(fd, content) && (!onDisk || ::fsync(fd) == 0);
    const int writeErrno = errno;
    if (::close(fd) != 0 || !written) {
        const PosixError error = errorAt(staging, written ? errno : writeErrno);
        ::unlink(staging.c_str());
        return error;
    }
    if (::renameat2(AT_FDCWD, staging.c_str(), AT_FDCWD, path.c_str(), flags) != 0) {
        const PosixError error = errorAt(path, errno);
        ::unlink(staging.c_str());
        return error;
    }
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

std::optional<PrivateFolder> PrivateFolder::make(const std::string& parent, const std::string& prefix, PosixError& error) {
    std::string pattern = parent + "/" + prefix + "XXXXXX";
    if (::mkdtemp(pattern.data()) == nullptr) {
        error = errorAt(pattern, errno);
        return std::nullopt;
    }
    return PrivateFolder(std::move(pattern));
}

PrivateFolder::~PrivateFolder() {
    if (path_.empty()) return;
    // Links inside are removed, never followed.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace quorvel
