#pragma once

#include "dateshift/posix_error.h"
#include "dateshift/timestamp.h"

#include <compare>
#include <cstdint>
#include <optional>
#include <string>

namespace quorvel::DateShiftEngine {

// The three file-system dates of a file, without looking inside it.
struct FileDates {
    Timestamp created;
    Timestamp modified;
    Timestamp accessed;
    bool createdKnown = true;  // false when `created` is only the moment of reading

    bool operator==(const FileDates&) const = default;
};

// Which file a name leads to: the same device and inode is the same file, whatever its name.
struct FileIdentity {
    std::uint64_t device = 0;
    std::uint64_t inode = 0;

    auto operator<=>(const FileIdentity&) const = default;
};

// Follows symbolic links. A date the file system does not report falls back to the one before
// it (created to its creation attribute, else the moment of reading; modified to created;
// accessed to modified).
// `identity`, when given, is filled in from the same reading.
std::optional<FileDates> readFileDates(const std::string& path, PosixError* error = nullptr,
                                       FileIdentity* identity = nullptr);

// Sets the modification date alone, following symbolic links, to the nanosecond.
std::optional<PosixError> setModifiedDate(const std::string& path, const Timestamp& date);

}  // namespace quorvel::DateShiftEngine
