#include "dateshift/creation_date.h"

#include "dateshift/date_shift_engine.h"

#include <sys/statfs.h>
#include <sys/xattr.h>

#include <array>
#include <cerrno>
#include <cstdint>

namespace quorvel::DateShiftEngine {

namespace {

// Linux has no general call that sets a birth time; these two file systems take it as an
// extended attribute holding Windows file time: 100-ns ticks since 1601, 8 bytes little-endian.
constexpr const char* ntfsAttribute = "system.ntfs_crtime";
constexpr const char* cifsAttribute = "user.cifs.creationtime";
constexpr unsigned long cifsMagic = 0xFF534D42;
constexpr unsigned long smb2Magic = 0xFE534D42;
constexpr std::int64_t secondsFrom1601To1970 = 11'644'473'600;
constexpr std::int64_t ticksPerSecond = 10'000'000;

// The attribute that carries this file's creation date, or nullptr when there is none. A user
// attribute can be written on any file system, so the CIFS one is trusted only on a CIFS mount;
// the ntfs-3g one exists only where ntfs-3g serves it.
const char* creationAttribute(const std::string& path) {
    struct statfs info {};
    if (statfs(path.c_str(), &info) == 0) {
        const auto type = static_cast<unsigned long>(info.f_type);
        if (type == cifsMagic || type == smb2Magic) return cifsAttribute;
    }
    FileTime probe{};
    if (getxattr(path.c_str(), ntfsAttribute, probe.data(), probe.size()) == static_cast<ssize_t>(probe.size()))
        return ntfsAttribute;
    return nullptr;
}

}  // namespace

std::optional<FileTime> fileTimeFrom(const Timestamp& date) {
    constexpr std::int64_t latest = static_cast<std::int64_t>(UINT64_MAX / ticksPerSecond) - secondsFrom1601To1970 - 1;
    if (date.seconds < -secondsFrom1601To1970 || date.seconds > latest) return std::nullopt;
    auto ticks = static_cast<std::uint64_t>(date.seconds + secondsFrom1601To1970) * ticksPerSecond +
                 static_cast<std::uint64_t>(date.nanoseconds / 100);
    FileTime bytes{};
    for (auto& byte : bytes) {
        byte = static_cast<unsigned char>(ticks & 0xFF);
        ticks >>= 8;
    }
    return bytes;
}

Timestamp timestampFromFileTime(const FileTime& bytes) {
    std::uint64_t ticks = 0;
    for (auto byte = bytes.rbegin(); byte != bytes.rend(); ++byte) ticks = (ticks << 8) | *byte;
    const auto seconds = static_cast<std::int64_t>(ticks / ticksPerSecond) - secondsFrom1601To1970;
    return {seconds, static_cast<std::int32_t>(ticks % ticksPerSecond * 100)};
}

std::optional<Timestamp> readCreationAttribute(const std::string& path) {
    const char* attribute = creationAttribute(path);
    FileTime bytes{};
    if (attribute == nullptr || getxattr(path.c_str(), attribute, bytes.data(), bytes.size()) != static_cast<ssize_t>(bytes.size()))
        return std::nullopt;
    return timestampFromFileTime(bytes);
}

bool canSetCreationDate(const std::string& path) { return creationAttribute(path) != nullptr; }

CreationDateChange setCreationDate(const std::string& path, const Timestamp& date, PosixError* error) {
    const char* attribute = creationAttribute(path);
    if (attribute == nullptr) return CreationDateChange::unsupported;
    const auto bytes = fileTimeFrom(date);
    int code = EINVAL;  // a date before 1601 has no Windows file time
    if (bytes) {
        if (setxattr(path.c_str(), attribute, bytes->data(), bytes->size(), 0) == 0) return CreationDateChange::changed;
        if (errno == ENOTSUP) return CreationDateChange::unsupported;
        code = errno;
    }
    if (error) *error = {code, "Could not set created date"};
    return CreationDateChange::failed;
}

}  // namespace quorvel::DateShiftEngine
