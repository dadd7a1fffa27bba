#pragma once

#include "file_header.h"
#include "timestamp.h"

#include <optional>
#include <string>

namespace quorvel::DateShiftEngine {

// Which of the two Exif readers can find anything in a file, judged from its first bytes.
struct ExifCarriers {
    bool heif = false;   // HEIF, HEIC, AVIF: libheif finds the Exif block
    bool exiv2 = false;  // a format exiv2 reads Exif from (JPEG, TIFF and raw, PNG, WebP, ...)
};

ExifCarriers exifCarriersOf(const FileHeader& header);

// DateTimeOriginal, then DateTimeDigitized, then the TIFF DateTime: the first that parses.
// Asks libheif, then exiv2, each only where the carriers say it can apply.
std::optional<Timestamp> readExifDate(const std::string& path, const ExifCarriers& carriers);

// The two readers on their own, asked whatever the file is.
std::optional<Timestamp> readExifDateWithLibheif(const std::string& path);
std::optional<Timestamp> readExifDateWithExiv2(const std::string& path);

}  // namespace quorvel::DateShiftEngine
