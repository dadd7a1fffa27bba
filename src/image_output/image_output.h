#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringView>

#include <optional>

namespace quorvel::ImageOutput {

// Image types by MIME name. Only JPEG and TIFF are told apart; every other type is encoded as PNG.
inline constexpr QStringView pngType = u"image/png";
inline constexpr QStringView jpegType = u"image/jpeg";
inline constexpr QStringView tiffType = u"image/tiff";

// Encodes the pixels unchanged and records 72 × scale pixels per inch (a scale of 1 or less counts
// as 1). JPEG is written at quality 92. None when the encoder fails.
std::optional<QByteArray> data(const QImage& image, QStringView type, double scale);

// Where a save went: the file's path (the one meant, when it failed) and, on failure, why, in plain
// words for the user.
struct SaveResult {
    QString path;
    std::optional<QString> failure;
};

// Writes the bytes so that the file holds either its old content or all of the new, and never leaves a
// cut-off file behind (see writeFileAtomically). None when written, else the reason in plain words.
std::optional<QString> writeFile(const QString& path, const QByteArray& bytes);

// Encodes by the file name's extension (JPEG, TIFF, anything else PNG) and writes the file that way,
// replacing any file there.
SaveResult saveToFile(const QImage& image, double scale, const QString& path);

// Writes a PNG to the desktop folder as "name.png" ("Screenshot <time>.png" without a name), or
// "name (2).png", "name (3).png" … when taken, even when another program takes a name meanwhile. The
// folder is never created.
SaveResult saveToDesktop(const QImage& image, double scale, const std::optional<QString>& name = std::nullopt);

// Replaces the clipboard's contents with the image as PNG, then TIFF. False when neither could be made.
bool copyToClipboard(const QImage& image, double scale);

// "Screenshot yyyy-MM-dd at HH.mm.ss" in local time, without an extension.
QString defaultFileName();

}  // namespace quorvel::ImageOutput
