#pragma once

#include "image_output/image_pixels.h"

#include <QByteArray>

#include <cstddef>
#include <optional>

namespace quorvel {

// An uncompressed baseline TIFF laid out in its final buffer, everything but the pixels written:
// RGB for an opaque picture (3 channels), RGB with unassociated alpha otherwise (4), with the
// resolution in pixels per inch. Rows follow one another without padding.
struct TiffFile {
    QByteArray bytes;
    std::size_t pixelsAt = 0;
    std::size_t rowBytes = 0;

    char* row(int y) { return bytes.data() + pixelsAt + rowBytes * static_cast<std::size_t>(y); }
};

// None for an empty picture, when it is too large for 32-bit file offsets or memory runs out.
std::optional<TiffFile> layOutTiff(int width, int height, int channels, double pixelsPerInch);

// The whole file, the pixels copied from `rows`.
std::optional<QByteArray> encodeTiff(const RgbaRows& rows, double pixelsPerInch);

}  // namespace quorvel
