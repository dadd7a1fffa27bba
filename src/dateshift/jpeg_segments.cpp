/*
 * Walks a JPEG's marker segments from the start-of-image marker, skipping each one by its length
 * field, and reports the offset just past the start-of-scan header or the end marker; any
 * malformed or truncated layout gives nothing.
 */
#include "dateshift/jpeg_segments.h"

namespace quorvel::DateShiftEngine {

namespace {

constexpr unsigned char markerStart = 0xFF;
constexpr unsigned char startOfImage = 0xD8;
constexpr unsigned char startOfScan = 0xDA;
constexpr unsigned char endOfImage = 0xD9;

// Markers that stand alone, without a length: TEM and the restart markers.
bool standsAlone(unsigned char marker) { return marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7); }

}  // namespace

std::optional<std::size_t> jpegMetadataLength(const unsigned char* data, std::size_t size) {
    if (size < 2 || data[0] != markerStart || data[1] != startOfImage) return std::nullopt;
    std::size_t at = 2;
    while (true) {
        if (at >= size || data[at] != markerStart) return std::nullopt;
        while (at < size && data[at] == markerStart) ++at;  // fill bytes
        if (at >= size) return std::nullopt;
        const unsigned char marker = data[at++];
        if (marker == endOfImage) return at;
        if (standsAlone(marker)) continue;
        if (at + 2 > size) return std::nullopt;
        // The length counts its own two bytes, so adding it from here lands on the next marker: FF
        // E1 00 10 at offset 2 moves the position from 4 to 20.
        const std::size_t length = (std::size_t{data[at]} << 8) | data[at + 1];
        if (length < 2) return std::nullopt;
        at += length;
        if (marker == startOfScan) return at <= size ? std::optional(at) : std::nullopt;
    }
}

}  // namespace quorvel::DateShiftEngine
