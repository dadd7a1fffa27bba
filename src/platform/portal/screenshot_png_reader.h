#pragma once

#include <QImage>
#include <QString>

#include <cstdint>
#include <vector>

struct libdeflate_decompressor;

namespace quorvel {

// Reads the PNG files that screenshot portals write, several times faster than Qt's reader: plain 8-bit
// RGB or RGBA pictures are inflated in one piece and unfiltered straight into an image, whose memory is
// kept for the next picture of the same size. The portals' files carry a resolution (KDE Plasma) or plain
// texts (GNOME), which the image gets as Qt's reader would give them. Any other file (another depth, a
// palette, interlacing, transparency, a colour profile, compressed text, an offset) goes to Qt's reader.
// Either way the image is the one Qt's reader gives.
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
    struct Layout;
    bool readPlain(const QByteArray& file, QImage& image);
    // The file's chunks, its image data joined in `compressed`; false for a file Qt's reader must take.
    bool readChunks(const QByteArray& file, Layout& layout);

    libdeflate_decompressor* decompressor;
    // The last picture read here: reused once every copy handed out is gone.
    QImage spare;
    // The file's image data, joined, and inflated.
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> filtered;
};

}  // namespace quorvel
