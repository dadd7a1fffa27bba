#pragma once

#include "capture/image_pixels.h"

#include <QByteArray>

#include <optional>

namespace quorvel {

// An uncompressed baseline TIFF, written in one pass straight into its final buffer: RGB for an
// opaque picture, RGB with unassociated alpha otherwise, with the resolution in pixels per inch.
// None when the picture is too large for 32-bit file offsets.
std::optional<QByteArray> encodeTiff(const RgbaRows& rows, double pixelsPerInch);

}  // namespace quorvel
