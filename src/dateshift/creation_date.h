#pragma once

#include "dateshift/posix_error.h"
#include "dateshift/timestamp.h"

#include <array>
#include <optional>
#include <string>

namespace quorvel::DateShiftEngine {

// Windows file time, as NTFS and SMB keep creation dates: 100-ns ticks since 1601-01-01 UTC,
// 8 bytes little-endian. Absent for a date it cannot hold; sub-100-ns parts are dropped.
using FileTime = std::array<unsigned char, 8>;
std::optional<FileTime> fileTimeFrom(const Timestamp& date);
Timestamp timestampFromFileTime(const FileTime& bytes);

// The creation date as the attribute that sets it holds it, for file systems that report none
// in statx (ntfs-3g); absent where there is no such attribute.
std::optional<Timestamp> readCreationAttribute(const std::string& path);

enum class CreationDateChange { changed, unsupported, failed };

// Sets the creation date where the file system offers a way (ntfs-3g, the CIFS client).
// `unsupported` means nothing was written because there is no way; `error` is filled in on
// `failed`.
CreationDateChange setCreationDate(const std::string& path, const Timestamp& date, PosixError* error = nullptr);

}  // namespace quorvel::DateShiftEngine
