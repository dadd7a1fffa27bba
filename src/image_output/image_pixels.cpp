#include "image_output/image_pixels.h"

#include <QtEndian>

#include <cstdint>
#include <cstring>

namespace quorvel {
namespace {

bool bytesAreRgba(QImage::Format format) {
    return format == QImage::Format_RGBA8888 || format == QImage::Format_RGBA8888_Premultiplied ||
           format == QImage::Format_RGBX8888;
}

}  // namespace

bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return true;
    }
    const QImage rgba = bytesAreRgba(image.format()) ? image : image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        // Whole pixels ANDed together, a row at a time and without branches, so that the loop vectorizes;
        // the alpha byte comes last in memory, which is the high byte of a little-endian word.
        const uchar* row = rgba.constScanLine(y);
        std::uint32_t all = 0xFFFFFFFF;
        for (int x = 0; x < rgba.width(); ++x) {
            std::uint32_t pixel;
            std::memcpy(&pixel, row + 4 * x, sizeof pixel);
            all &= pixel;
        }
        if (qFromLittleEndian(all) >> 24 != 0xFF) {
            return false;
        }
    }
    return true;
}

std::optional<RgbaRows> rgbaRows(const QImage& image) {
    if (image.isNull()) {
        return std::nullopt;
    }
    QImage rgba = inRgbaBytes(image);
    const bool opaque = isOpaque(rgba);
    if (!opaque && rgba.format() == QImage::Format_RGBA8888_Premultiplied) {
        rgba = rgba.convertToFormat(QImage::Format_RGBA8888);  // encoders store straight alpha
    }
    if (rgba.isNull()) {
        return std::nullopt;
    }
    return RgbaRows{rgba, opaque ? 3 : 4};
}

void copyRgb(const uchar* rgba, int width, char* rgb) {
    for (int x = 0; x < width; ++x) {
        rgb[3 * x] = static_cast<char>(rgba[4 * x]);
        rgb[3 * x + 1] = static_cast<char>(rgba[4 * x + 1]);
        rgb[3 * x + 2] = static_cast<char>(rgba[4 * x + 2]);
    }
}

QImage inRgbaBytes(const QImage& image) {
    if (bytesAreRgba(image.format())) {
        return image;
    }
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_RGBA8888 : QImage::Format_RGBX8888);
}

}  // namespace quorvel
