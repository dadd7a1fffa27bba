#pragma once

#include <cstddef>
#include <optional>

namespace quorvel::DateShiftEngine {

// How many leading bytes of a JPEG hold all its metadata segments: everything up to the end of
// the start-of-scan header (or the end marker). A metadata reader never looks further. Absent
// when that point lies beyond `size`, or when the bytes are not plain marker segments.
std::optional<std::size_t> jpegMetadataLength(const unsigned char* data, std::size_t size);

}  // namespace quorvel::DateShiftEngine
