#pragma once

#include "image_output/image_pixels.h"

#include <QByteArray>

#include <cstddef>
#include <optional>

namespace quorvel {

// The encoded file, and the rows it was made from: they show whether the picture was opaque.
struct EncodedPng {
    QByteArray bytes;
    RgbaRows rows;
};

// Where the RGB bytes of an opaque picture are also left while it is encoded, row y at
// `rows + y × stride`: a caller needing them too (an uncompressed TIFF) gets them from the same pass.
struct RgbCopy {
    char* rows;
    std::size_t stride;
};

// A fast PNG encoder for large screenshots: RGB rows for an opaque picture, RGBA with its transparency
// otherwise; the resolution is recorded in dots per metre. Rows are filtered with the Up filter and
// compressed at a low zlib level in bands on every core, which is several times faster than a
// general-purpose writer at a similar size. The picture is encoded as RGB while its alpha is checked
// in the same pass, and again as RGBA only when some pixel turns out not to be opaque. `rgbCopy` is
// complete when the result's rows have 3 channels. None when the image is empty or encoding fails.
std::optional<EncodedPng> encodePng(const QImage& image, int dotsPerMeter, std::optional<RgbCopy> rgbCopy = std::nullopt);

}  // namespace quorvel
