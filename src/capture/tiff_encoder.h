#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace quorvel {

// An uncompressed baseline TIFF, written in one pass straight into its final buffer: RGB for an
// opaque image, RGB with unassociated alpha otherwise, with the resolution in pixels per inch.
// None when the image is empty or too large for 32-bit file offsets.
std::optional<QByteArray> encodeTiff(const QImage& image, double pixelsPerInch);

}  // namespace quorvel
