#pragma once

#include "posix_error.h"
#include "timestamp.h"

#include <string>

namespace quorvel::DateShiftEngine {

enum class CreationDateChange { changed, unsupported, failed };

// Sets the creation date where the file system offers a way (ntfs-3g, the CIFS client).
// `unsupported` means nothing was written because there is no way; `error` is filled in on
// `failed`.
CreationDateChange setCreationDate(const std::string& path, const Timestamp& date, PosixError* error = nullptr);

}  // namespace quorvel::DateShiftEngine
