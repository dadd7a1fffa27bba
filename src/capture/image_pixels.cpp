#include "capture/image_pixels.h"

namespace quorvel {

bool isOpaque(const QImage& image) {
    if (!image.hasAlphaChannel()) {
        return true;
    }
    const bool bytesAreRgba =
        image.format() == QImage::Format_RGBA8888 || image.format() == QImage::Format_RGBA8888_Premultiplied;
    const QImage rgba = bytesAreRgba ? image : image.convertToFormat(QImage::Format_RGBA8888);
    for (int y = 0; y < rgba.height(); ++y) {
        // A whole row at a time, without branches, so that the loop vectorizes.
        const uchar* row = rgba.constScanLine(y);
        uchar alpha = 255;
        for (int x = 0; x < rgba.width(); ++x) {
            alpha &= row[4 * x + 3];
        }
        if (alpha != 255) {
            return false;
        }
    }
    return true;
}

}  // namespace quorvel
