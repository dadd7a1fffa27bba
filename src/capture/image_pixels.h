#pragma once

#include <QImage>

namespace quorvel {

// True when every pixel is fully opaque (always true for a format without alpha).
bool isOpaque(const QImage& image);

}  // namespace quorvel
