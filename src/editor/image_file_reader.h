#pragma once

#include <QImage>
#include <QString>

#include <optional>

namespace quorvel {

// Why an image file could not be opened.
struct ImageFileFailure {
    enum class Kind { notAFile, unreadable, notAnImage, undecodable, tooLarge };
    Kind kind;
    // What the file is or what went wrong, in a sentence or two for the user.
    QString reason;
};

struct ImageFileContents {
    // Upright, in sRGB; null exactly when `failure` is set.
    QImage image;
    std::optional<ImageFileFailure> failure;
};

// Reads an image file for the editor, through Qt's readers or, for HEIF and AVIF, libheif. Only a
// regular file is read: a named pipe or a device is refused without waiting on it. The image is
// decoded only when the machine has the memory to edit it, however large it is.
ImageFileContents readImageFile(const QString& path);

}  // namespace quorvel
