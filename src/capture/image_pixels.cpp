/*
 * Brings captured images into byte-ordered RGBA rows for the encoders and tells whether an image
 * is fully opaque. rgbaRows converts any other format to RGBA8888 or RGBX8888 and turns
 * premultiplied alpha into straight alpha when some pixel is translucent. It marks opaque images
 * so the result records 3 channels instead of 4.
 */
#include "capture/image_pixels.h"

namespace quorvel {
namespace {

// In these formats each pixel is four bytes in memory order, with alpha (or padding) as the
// fourth.
bool bytesAreRgba(QImage::Format format) {
    return format == QImage::Format_RGBA8888 || format == QImage::Format_RGBA8888_Premultiplied ||
           format == QImage::Format_RGBX8888;
}

}  // namespace

bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return true;
    }
    // Other formats are converted so that `row[4 * x + 3]` is always the alpha byte.
    const QImage rgba = bytesAreRgba(image.format()) ? image : image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        // A whole row at a time, without branches, so that the loop vectorizes.
        const uchar* row = rgba.constScanLine(y);
        uchar alpha = 255;
        for (int x = 0; x < rgba.width(); ++x) {
            // The AND stays 255 only if every alpha is 255; one pixel at 254 pulls it below.
            alpha &= row[4 * x + 3];
        }
        if (alpha != 255) {
            return false;
        }
    }
    return true;
}

std::optional<RgbaRows> rgbaRows(const QImage& image) {
    if (image.isNull()) {
        return std::nullopt;
    }
    // Images without alpha become RGBX, which isOpaque reports as opaque at once.
    QImage rgba = bytesAreRgba(image.format())
                      ? image
                      : image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
    const bool opaque = isOpaque(rgba);
    // For fully opaque pixels, premultiplied and straight alpha are the same, so only translucent
    // images are converted.
    if (!opaque && rgba.format() == QImage::Format_RGBA8888_Premultiplied) {
        rgba = rgba.convertToFormat(QImage::Format_RGBA8888);  // encoders store straight alpha
    }
    if (rgba.isNull()) {
        return std::nullopt;
    }
    return RgbaRows{rgba, opaque ? 3 : 4};
}

}  // namespace quorvel
