#pragma once

#include <QImage>
#include <QSize>
#include <QString>

#include <memory>

class QIODevice;
struct heif_context;
struct heif_image_handle;

namespace quorvel {

// Reads the primary image of a HEIF file (HEIC, HEIF, AVIF) through libheif, for where Qt has no
// reader for them. Like QImageReader, the size is known before the pixels are decoded.
class HeifImageReader {
public:
    // Whether the device's first bytes are those of a HEIF file libheif can read; the position is kept.
    static bool canRead(QIODevice& device);

    // Reads the file's structure from the device, which must stay open while the reader lives.
    explicit HeifImageReader(QIODevice& device);
    ~HeifImageReader();
    HeifImageReader(const HeifImageReader&) = delete;
    HeifImageReader& operator=(const HeifImageReader&) = delete;

    // The upright size; invalid when the file could not be read.
    QSize size() const;
    // The pixels turned upright as the file says (its rotation and mirroring), tagged with the file's
    // colour space; null on failure, with errorString() saying why.
    QImage read();
    QString errorString() const { return error; }

private:
    std::unique_ptr<heif_context, void (*)(heif_context*)> context;
    std::unique_ptr<heif_image_handle, void (*)(const heif_image_handle*)> primary;
    QString error;
};

}  // namespace quorvel
