#pragma once

#include <QColor>
#include <QImage>
#include <QRandomGenerator>

namespace quorvel {

// Pixels that differ from their neighbours, so that a misplaced row or channel shows, with a band of
// flat, repeated rows as on a screenshot; premultiplied, as the program's own bitmaps are.
inline QImage noise(int width, int height, bool withTransparency) {
    QImage image(width, height, QImage::Format_RGBA8888);
    QRandomGenerator random(42);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const int alpha = withTransparency ? static_cast<int>(random.bounded(256)) : 255;
            image.setPixelColor(x, y, QColor(random.bounded(256), random.bounded(256), random.bounded(256), alpha));
        }
    }
    // Flat runs and repeated rows, as on a screenshot.
    for (int y = height / 3; y < height / 2; ++y) {
        for (int x = 0; x < width; ++x) {
            image.setPixelColor(x, y, QColor(30, 60, 90, withTransparency && x % 7 == 0 ? 0 : 255));
        }
    }
    return image.convertToFormat(QImage::Format_RGBA8888_Premultiplied);
}

}  // namespace quorvel
