#pragma once

#include <QImage>
#include <QString>

#include <atomic>
#include <optional>
#include <stop_token>

namespace quorvel {

// Why an image file could not be opened.
struct ImageFileFailure {
    enum class Kind { notAFile, unreadable, notAnImage, undecodable, tooLarge, stopped };
    Kind kind;
    // What the file is or what went wrong, in a sentence or two for the user.
    QString reason;
};

struct ImageFileContents {
    // Upright, in sRGB, as RGB32 when opaque and premultiplied ARGB32 otherwise; null exactly when
    // `failure` is set.
    QImage image;
    std::optional<ImageFileFailure> failure;
};

// Reads an image file for the editor, through Qt's readers or, for HEIF and AVIF, libheif. Only a
// regular file is read: a named pipe or a device is refused without waiting on it. The image is
// decoded only when the machine has the memory to edit it, however large it is.
//
// Safe on any thread. Once `stop` is requested the read fails as stopped, early where the decoder reads
// the file as it decodes (PNG, JPEG, TIFF, GIF, BMP), at its end otherwise. `fractionRead`, when given,
// follows how much of the file the decoder has read, from 0 to 1.
ImageFileContents readImageFile(const QString& path, std::stop_token stop = {},
                                std::atomic<double>* fractionRead = nullptr);

}  // namespace quorvel
