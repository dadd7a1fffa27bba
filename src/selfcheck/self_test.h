#pragma once

#include <QImage>
#include <QString>

#include <iostream>
#include <optional>

namespace quorvel::SelfTest {

struct Rgba {
    int red = 0;
    int green = 0;
    int blue = 0;
    int alpha = 0;
};

// The built-in check of the annotation editor: one line per check, the annotated test picture
// written as a PNG to `outputPath`, then a summary. Returns 0 when every check passed, 1 otherwise.
int run(const QString& outputPath, std::ostream& out = std::cout);

// Exports a marker picture through a canvas and checks that it stays upright; the number of failures.
int orientationCheck(std::ostream& out = std::cout);

// White, with a 16-pixel red square at the top-left corner and a blue one at the bottom-right.
std::optional<QImage> orientationMarker(int width, int height);

// The 8-bit colour of pixel (x, y) counted from the top-left; all zero outside the image.
Rgba sampleRGBA(const QImage& image, int x, int y);

}  // namespace quorvel::SelfTest
