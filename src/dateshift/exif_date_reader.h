#pragma once

#include "dateshift/file_header.h"
#include "dateshift/timestamp.h"

#include <optional>
#include <string>

namespace quorvel::DateShiftEngine {

// An Exif date: its wall-clock text read in the local zone and, where the file states the zone
// beside it (OffsetTimeOriginal, OffsetTimeDigitized, OffsetTime), the moment it stands for there.
struct ExifDate {
    Timestamp local;
    std::optional<Timestamp> zoned;

    bool operator==(const ExifDate&) const = default;
};

// DateTimeOriginal, then DateTimeDigitized, then the TIFF DateTime: the first that parses.
// Asks libheif, then exiv2, each only where the file's first bytes say it can find anything.
// Both read through `file`, never opening it by name; `path` names it in exiv2's messages.
std::optional<ExifDate> readExifDate(const QuietFile& file, const std::string& path, const FileHeader& header);

// The two readers on their own, asked whatever the file is.
std::optional<ExifDate> readExifDateWithLibheif(const QuietFile& file);
std::optional<ExifDate> readExifDateWithExiv2(const QuietFile& file, const std::string& path);

}  // namespace quorvel::DateShiftEngine
