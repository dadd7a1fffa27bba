#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

struct libdeflate_decompressor;

namespace quorvel {

// Reads the PNG files that screenshot portals write, several times faster than Qt's reader: plain 8-bit
// RGB or RGBA pictures are inflated in one piece and unfiltered straight into an image, whose memory is
// kept for the next picture of the same size. Any other file (another depth, a palette, interlacing,
// transparency, a colour profile, text) goes to Qt's reader. Either way the image is the one Qt's reader
// gives.
class ScreenshotPngReader {
public:
    ScreenshotPngReader();
    ~ScreenshotPngReader();
    ScreenshotPngReader(const ScreenshotPngReader&) = delete;
    ScreenshotPngReader& operator=(const ScreenshotPngReader&) = delete;

    // A null image when the file cannot be read.
    QImage read(const QString& path);
    // Lets go of the memory kept for the next picture.
    void releaseSpareMemory();

private:
    bool readPlain(const QByteArray& file, QImage& image);

    libdeflate_decompressor* decompressor;
    // The last picture read here: reused once every copy handed out is gone.
    QImage spare;
    // The file's image data, joined, and inflated.
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> filtered;
};

}  // namespace quorvel
