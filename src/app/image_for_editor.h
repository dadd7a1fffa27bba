#pragma once

#include "editor/image_file_reader.h"

#include <QImage>
#include <QString>

#include <optional>
#include <variant>

namespace quorvel {

// An image file as the editor receives it.
struct ImageForEditor {
    QImage image;
    // Pixels per point: the stored resolution over 72 pixels per inch, 1 when the file stores none.
    double scale = 1;
    // The file name without its last extension.
    QString suggestedName;
};

// The image, or why the file cannot be opened in the editor; `stop` and `fractionRead` as for readImageFile.
std::variant<ImageForEditor, ImageFileFailure> loadImageForEditor(const QString& path, std::stop_token stop = {},
                                                                  std::atomic<double>* fractionRead = nullptr);

// The pixel width over the width in points (pixelWidth × 72 / pixelsPerInch, or pixelWidth without a
// resolution), where a width in points of 1 or less counts as 1.
double editorScale(int pixelWidth, std::optional<double> pixelsPerInch);

}  // namespace quorvel
