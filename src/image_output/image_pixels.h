#pragma once

#include <QImage>

#include <optional>

namespace quorvel {

// True when every pixel is fully opaque (always true for a format without alpha).
bool isOpaque(const QImage& image);

// An image's pixels as 8-bit R, G, B, A bytes per pixel, ready for an encoder: `channels` is 3 when
// every pixel is opaque (the alpha byte is then to be skipped) and 4 otherwise, with straight alpha.
struct RgbaRows {
    QImage image;
    int channels;
};

// None for an empty image or when memory runs out.
std::optional<RgbaRows> rgbaRows(const QImage& image);

// Copies a row of `width` R, G, B, A pixels as R, G, B bytes.
void copyRgb(const uchar* rgba, int width, char* rgb);

// The image in a format whose pixels are R, G, B, A bytes, converted only when it is not already.
QImage inRgbaBytes(const QImage& image);

}  // namespace quorvel
