#pragma once

#include "file_header.h"
#include "timestamp.h"

#include <optional>
#include <string>

namespace quorvel::DateShiftEngine {

// DateTimeOriginal, then DateTimeDigitized, then the TIFF DateTime: the first that parses.
// Asks libheif, then exiv2, each only where the file's first bytes say it can find anything.
// Both read through `file`, never opening it by name; `path` names it in exiv2's messages.
std::optional<Timestamp> readExifDate(const QuietFile& file, const std::string& path, const FileHeader& header);

// The two readers on their own, asked whatever the file is.
std::optional<Timestamp> readExifDateWithLibheif(const QuietFile& file);
std::optional<Timestamp> readExifDateWithExiv2(const QuietFile& file, const std::string& path);

}  // namespace quorvel::DateShiftEngine
