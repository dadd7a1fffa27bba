#pragma once

#include <QByteArray>
#include <QImage>

#include <optional>

namespace quorvel {

// A fast PNG encoder for large screenshots. Opaque images are written as RGB, others as RGBA with
// their transparency; the resolution is recorded in dots per metre. Rows are filtered with the Up
// filter and compressed at a low zlib level in bands on every core, which is several times faster
// than a general-purpose writer at a similar size. None when the image is empty or encoding fails.
std::optional<QByteArray> encodePng(const QImage& image, int dotsPerMeter);

}  // namespace quorvel
