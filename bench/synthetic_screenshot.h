/*
 * Paints a fixed test image for the benchmarks in one QPainter pass, then overwrites a rectangle
 * pixel by pixel with a noisy diagonal pattern.
 */
#pragma once

#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QRandomGenerator>

namespace quorvel {

// A 5K desktop as a screenshot shows it: a gradient wallpaper, windows full of text, a row of
// coloured icons and a photo-like area. Always the same pixels.
inline QImage syntheticScreenshot(int width = 5120, int height = 2880) {
    QImage image(width, height, QImage::Format_RGBA8888_Premultiplied);
    QPainter painter(&image);
    QLinearGradient wallpaper(0, 0, width, height);
    wallpaper.setColorAt(0, QColor(28, 41, 71));
    wallpaper.setColorAt(1, QColor(77, 61, 107));
    painter.fillRect(image.rect(), wallpaper);
    painter.setRenderHint(QPainter::Antialiasing);
    QFont font(QStringLiteral("Sans"));
    font.setPixelSize(26);
    painter.setFont(font);
    // The seed is fixed, and the text loop and the grain loop share this one generator, so
    // changing how many numbers the text draws also changes the grain.
    QRandomGenerator random(7);
    const QRect windows[] = {{200, 150, 2300, 1700}, {2700, 300, 2200, 1400}, {600, 1900, 3000, 850}};
    for (const QRect& window : windows) {
        painter.fillRect(window, QColor(250, 250, 250));
        painter.fillRect(QRect(window.x(), window.y(), window.width(), 70), QColor(225, 225, 228));
        painter.setPen(QColor(30, 30, 30));
        // Rows are 40 pixels apart, from 110 below the window's top to 40 above its bottom; for
        // the first window (bottom 1849) the rows run 260, 300, … 1800.
        for (int y = window.y() + 110; y < window.bottom() - 40; y += 40) {
            QString line;
            for (int i = 0, letters = 20 + random.bounded(60); i < letters; ++i) {
                line += QChar(u'a' + random.bounded(26));
                if (random.bounded(6) == 0) {
                    line += u' ';
                }
            }
            painter.drawText(window.x() + 40, y, line);
        }
    }
    painter.setPen(Qt::NoPen);
    for (int i = 0; i < 40; ++i) {
        // Hues step by 9 over the 40 icons, 0 to 351; the centres are 110 apart, from x 300 to
        // 4590.
        painter.setBrush(QColor::fromHsv(i * 9, 200, 230));
        painter.drawEllipse(QPoint(300 + i * 110, 80), 40, 40);
    }
    // The painter is ended before the image is changed directly with setPixel.
    painter.end();
    for (int y = 400; y < 1200; ++y) {
        for (int x = 3000; x < 4600; ++x) {
            // At x 3000, y 400 the shade is 9800 % 256 = 72; with grain at most 11 every channel
            // stays within 0 to 255.
            const int shade = (x * 3 + y * 2) % 256;
            const int grain = random.bounded(12);
            image.setPixel(x, y, qRgb(shade / 2 + grain, 100 + grain, 255 - shade / 2 - grain));
        }
    }
    return image;
}

}  // namespace quorvel
