#pragma once

#include "capture/image_pixels.h"

#include <QByteArray>

#include <optional>

namespace quorvel {

// A fast PNG encoder for large screenshots: RGB rows for an opaque picture, RGBA with its transparency
// otherwise; the resolution is recorded in dots per metre. Rows are filtered with the Up
// filter and compressed at a low zlib level in bands on every core, which is several times faster
// than a general-purpose writer at a similar size. None when encoding fails.
std::optional<QByteArray> encodePng(const RgbaRows& rows, int dotsPerMeter);

// The same for an image whose opacity is not known yet: it is encoded as RGB while its alpha is
// checked in the same pass, and again as RGBA only when some pixel turns out not to be opaque.
std::optional<QByteArray> encodePng(const QImage& image, int dotsPerMeter);

}  // namespace quorvel
