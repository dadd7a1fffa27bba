/*
 * Reads a file's creation, modification and access times through statx, falling back when the
 * kernel leaves one out. It bundles them with the name and the embedded date into a snapshot, and
 * sets the modification or the access time one at a time through utimensat.
 */
#include "dateshift/file_dates.h"

#include "dateshift/creation_date.h"
#include "dateshift/date_shift_engine.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cerrno>
#include <cstring>

namespace quorvel::DateShiftEngine {

namespace {

// The nanoseconds stay below one billion, so they fit in 32 bits.
Timestamp timestampFrom(const statx_timestamp& value) { return {value.tv_sec, static_cast<std::int32_t>(value.tv_nsec)}; }

// Sets one of the two dates utimensat knows and leaves the other as it is.
std::optional<PosixError> setOneDate(const std::string& path, const Timestamp& date, bool access, const char* failure) {
    // Both slots start as UTIME_OMIT, which makes utimensat ignore tv_sec; then only the chosen
    // slot (0 for access, 1 for modification) is replaced.
    timespec times[2];
    times[0].tv_sec = times[1].tv_sec = 0;
    times[0].tv_nsec = times[1].tv_nsec = UTIME_OMIT;
    times[access ? 0 : 1] = date.toTimespec();
    if (utimensat(AT_FDCWD, path.c_str(), times, 0) == 0) return std::nullopt;
    // errno is saved before anything else can overwrite it.
    const int code = errno;
    return PosixError{code, failure};
}

// The last path component, trailing slashes aside; "/" for the root.
std::string lastPathComponent(const std::string& path) {
    // For "/a/b//", end points at 'b' and the slash before it gives "b". A path of only slashes
    // gives "/", and an empty path stays empty.
    const std::size_t end = path.find_last_not_of('/');
    if (end == std::string::npos) return path.empty() ? path : "/";
    const std::size_t slash = path.rfind('/', end);
    const std::size_t start = slash == std::string::npos ? 0 : slash + 1;
    return path.substr(start, end + 1 - start);
}

}  // namespace

std::optional<FileDates> readFileDates(const std::string& path, PosixError* error, FileIdentity* identity) {
    struct statx info {};
    if (statx(AT_FDCWD, path.c_str(), AT_STATX_SYNC_AS_STAT, STATX_BTIME | STATX_MTIME | STATX_ATIME, &info) != 0) {
        const int code = errno;
        if (error) *error = {code, std::strerror(code)};
        return std::nullopt;
    }
    // The identity is filled in even when a date falls back below.
    if (identity) *identity = {makedev(info.stx_dev_major, info.stx_dev_minor), info.stx_ino};
    FileDates dates;
    // Creation comes from the birth time, else the stored creation attribute, else now, with
    // createdKnown cleared.
    if (info.stx_mask & STATX_BTIME) {
        dates.created = timestampFrom(info.stx_btime);
    } else if (const auto attribute = readCreationAttribute(path)) {
        dates.created = *attribute;
    } else {
        dates.created = Timestamp::now();
        dates.createdKnown = false;
    }
    // A missing modification time takes the creation date, and a missing access time takes the
    // modification date.
    dates.modified = (info.stx_mask & STATX_MTIME) ? timestampFrom(info.stx_mtime) : dates.created;
    dates.accessed = (info.stx_mask & STATX_ATIME) ? timestampFrom(info.stx_atime) : dates.modified;
    return dates;
}

std::optional<FileDateSnapshot> snapshot(const std::string& path, PosixError* error) {
    const auto dates = readFileDates(path, error);
    if (!dates) return std::nullopt;
    return FileDateSnapshot{path, lastPathComponent(path), dates->created, dates->modified, dates->accessed,
                            readEmbeddedDate(path)};
}

std::optional<PosixError> setModifiedDate(const std::string& path, const Timestamp& date) {
    return setOneDate(path, date, false, "Could not set modified date");
}

std::optional<PosixError> setAccessDate(const std::string& path, const Timestamp& date) {
    return setOneDate(path, date, true, "Could not set accessed date");
}

timespec timespecFrom(double secondsSince1970) {
    return Timestamp::fromSeconds(secondsSince1970).toTimespec();
}

}  // namespace quorvel::DateShiftEngine
