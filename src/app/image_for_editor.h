#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace quorvel {

// An image file as the editor receives it.
struct ImageForEditor {
    QImage image;
    // Pixels per point: the stored resolution over 72 pixels per inch, 1 when the file stores none.
    double scale = 1;
    // The file name without its last extension.
    QString suggestedName;
};

// None when the file cannot be read as an image.
std::optional<ImageForEditor> loadImageForEditor(const QString& path);

// The pixel width over the width in points (pixelWidth × 72 / pixelsPerInch, or pixelWidth without a
// resolution), where a width in points of 1 or less counts as 1.
double editorScale(int pixelWidth, std::optional<double> pixelsPerInch);

}  // namespace quorvel
