/*
 * Builds an uncompressed little-endian TIFF in one buffer. layOutTiff first computes where the
 * header, the single image directory, the values too large for an entry and the pixel rows go. It
 * then allocates the whole file and writes everything except the pixels. encodeTiff fills each row
 * through TiffFile::row, copying 4-channel rows as they are and 3-channel rows through copyRgb.
 * Writer advances its own position, so the values must be written in the same order their offsets
 * were computed.
 */
#include "image_output/tiff_encoder.h"

#include "image_output/huge_pages.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <new>
#include <vector>

namespace quorvel {
namespace {

// The TIFF field types SHORT, LONG and RATIONAL, used as the type word of each entry.
enum Type : std::uint16_t { shortType = 3, longType = 4, rationalType = 5 };

// Resolutions are stored as value/10000, which keeps four decimal places of pixels per inch.
constexpr std::uint32_t resolutionDenominator = 10000;
// Strips of about this many bytes keep readers that load a strip at a time light.
constexpr std::size_t stripTarget = 1 << 18;

struct Entry {
    std::uint16_t tag;
    Type type;
    std::uint32_t count;
    std::uint32_t value;  // the value itself when it fits in four bytes, else its offset
};

// Writes little-endian numbers at a moving position.
class Writer {
public:
    explicit Writer(char* at) : at(at) {}
    void u16(std::uint16_t v) { put(v, 2); }
    void u32(std::uint32_t v) { put(v, 4); }
    char* position() const { return at; }

private:
    // Writes the lowest byte first, matching the "II" byte order declared in the header.
    void put(std::uint32_t v, int bytes) {
        for (int i = 0; i < bytes; ++i) {
            *at++ = static_cast<char>((v >> (8 * i)) & 0xFF);
        }
    }
    char* at;
};

}  // namespace

std::optional<TiffFile> layOutTiff(int imageWidth, int imageHeight, int channels, double pixelsPerInch) {
    if (imageWidth <= 0 || imageHeight <= 0) {
        return std::nullopt;
    }
    const auto width = static_cast<std::uint32_t>(imageWidth);
    const auto height = static_cast<std::uint32_t>(imageHeight);
    const std::size_t rowBytes = static_cast<std::size_t>(width) * static_cast<std::size_t>(channels);
    // Example: width 4000 with 3 channels gives rowBytes 12000, so 262144 / 12000 = 21 rows per
    // strip. A row wider than the target would give 0, so the max keeps at least one row per
    // strip.
    const std::uint32_t rowsPerStrip = static_cast<std::uint32_t>(std::max<std::size_t>(1, stripTarget / rowBytes));
    // Rounds up, so a partial last strip still counts: height 3000 with 21 rows per strip gives
    // 143 strips.
    const std::uint32_t strips = (height + rowsPerStrip - 1) / rowsPerStrip;

    // Layout: header, directory, then the values too large for an entry, then the pixels.
    const std::uint16_t entryCount = channels == 4 ? 14 : 13;
    const std::size_t directoryAt = 8;
    // The directory is a 2-byte count, 12 bytes per entry and a 4-byte next-directory offset. For
    // RGB that is 8 + 2 + 156 + 4 = 170, and for RGBA it is 182.
    const std::size_t bitsAt = directoryAt + 2 + 12 * std::size_t{entryCount} + 4;
    // Bits per sample hold one short per channel (6 bytes for RGB), and each rational that follows
    // takes 8 bytes.
    const std::size_t xResolutionAt = bitsAt + 2 * static_cast<std::size_t>(channels);
    const std::size_t yResolutionAt = xResolutionAt + 8;
    const std::size_t offsetsAt = yResolutionAt + 8;
    const std::size_t countsAt = offsetsAt + 4 * std::size_t{strips};
    const std::size_t pixelsAt = countsAt + 4 * std::size_t{strips};
    const std::size_t total = pixelsAt + rowBytes * height;
    // Every offset and byte count in the file is a 32-bit field, so a larger file cannot be
    // described.
    if (total > std::numeric_limits<std::uint32_t>::max()) {
        return std::nullopt;
    }

    TiffFile file;
    try {
        // The buffer is left uninitialised. Header, directory and values are written here with no
        // gaps between them, and the pixel area must be filled by the caller.
        file.bytes = QByteArray(static_cast<qsizetype>(total), Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        return std::nullopt;
    }
    file.pixelsAt = pixelsAt;
    file.rowBytes = rowBytes;
    char* const base = file.bytes.data();
    adviseHugePages(base, total);
    Writer header(base);
    header.u16(0x4949);  // "II": little-endian
    // 42 marks the file as TIFF after the byte-order word; the directory offset follows it.
    header.u16(42);
    header.u32(static_cast<std::uint32_t>(directoryAt));

    // Narrowing is exact because total was checked against the 32-bit limit above.
    const auto at = [](std::size_t offset) { return static_cast<std::uint32_t>(offset); };
    // With a single strip, its offset and byte count fit in the entry itself, so tags 273 and 279
    // hold the values rather than pointing at the value lists.
    const bool oneStrip = strips == 1;
    // TIFF readers expect entries in ascending tag order; the list is ascending, and appending tag
    // 338 last keeps it that way.
    std::vector<Entry> entries{
        {256, longType, 1, width},
        {257, longType, 1, height},
        {258, shortType, static_cast<std::uint32_t>(channels), at(bitsAt)},  // 8 bits per sample
        {259, shortType, 1, 1},                                             // no compression
        {262, shortType, 1, 2},                                             // RGB
        {273, longType, strips, oneStrip ? at(pixelsAt) : at(offsetsAt)},
        {277, shortType, 1, static_cast<std::uint32_t>(channels)},
        {278, longType, 1, rowsPerStrip},
        {279, longType, strips, oneStrip ? static_cast<std::uint32_t>(rowBytes * height) : at(countsAt)},
        {282, rationalType, 1, at(xResolutionAt)},
        {283, rationalType, 1, at(yResolutionAt)},
        {284, shortType, 1, 1},  // samples interleaved
        {296, shortType, 1, 2},  // resolution in inches
    };
    if (channels == 4) {
        entries.push_back({338, shortType, 1, 2});  // the fourth sample is unassociated alpha
    }
    Writer directory(base + directoryAt);
    directory.u16(entryCount);
    for (const Entry& entry : entries) {
        directory.u16(entry.tag);
        directory.u16(entry.type);
        directory.u32(entry.count);
        // A short stored in the entry sits in its first two bytes.
        if (entry.type == shortType && entry.count == 1) {
            directory.u16(static_cast<std::uint16_t>(entry.value));
            directory.u16(0);
        } else {
            directory.u32(entry.value);
        }
    }
    directory.u32(0);  // no further directory

    Writer values(base + bitsAt);
    // These shorts are what tag 258 points to; with three or four of them they cannot fit in the
    // entry's four bytes.
    for (int i = 0; i < channels; ++i) {
        values.u16(8);
    }
    // Example: 72.5 pixels per inch is stored as 725000/10000. The same rational is written twice,
    // first at xResolutionAt and then at yResolutionAt.
    const auto resolution = static_cast<std::uint32_t>(std::lround(pixelsPerInch * resolutionDenominator));
    for (int i = 0; i < 2; ++i) {
        values.u32(resolution);
        values.u32(resolutionDenominator);
    }
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        // Strip i starts rowsPerStrip × i rows after pixelsAt; with rows of 12000 bytes and 21
        // rows per strip, each strip starts 252000 bytes after the previous one.
        values.u32(at(pixelsAt + rowBytes * rowsPerStrip * strip));
    }
    for (std::uint32_t strip = 0; strip < strips; ++strip) {
        // Only the last strip can be shorter: 3000 rows in 143 strips of 21 leave 3000 − 142 × 21
        // = 18 rows for it.
        const std::uint32_t stripRows = std::min(rowsPerStrip, height - strip * rowsPerStrip);
        values.u32(static_cast<std::uint32_t>(rowBytes * stripRows));
    }

    return file;
}

std::optional<QByteArray> encodeTiff(const RgbaRows& rows, double pixelsPerInch) {
    const QImage& rgba = rows.image;
    auto file = layOutTiff(rgba.width(), rgba.height(), rows.channels, pixelsPerInch);
    if (!file) {
        return std::nullopt;
    }
    // Only rowBytes bytes are taken from each scan line, so any padding at the end of a QImage row
    // is left out.
    for (int y = 0; y < rgba.height(); ++y) {
        const uchar* row = rgba.constScanLine(y);
        char* out = file->row(y);
        if (rows.channels == 4) {
            std::memcpy(out, row, file->rowBytes);
        } else {
            copyRgb(row, rgba.width(), out);
        }
    }
    return std::move(file->bytes);
}

}  // namespace quorvel
