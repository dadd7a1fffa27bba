#include "platform/portal/screenshot_png_reader.h"

#include "platform/portal/portal_logging.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <libdeflate.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <cstring>
#include <span>
#include <string_view>

namespace quorvel {
namespace {

constexpr std::array<uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Chunks that make Qt's reader give the image a colour space, transparency, a resolution or text.
constexpr std::array<const char*, 10> chunksWithMeaning{"tRNS", "gAMA", "cHRM", "sRGB", "iCCP",
                                                        "pHYs", "tEXt", "zTXt", "iTXt", "eXIf"};

uint32_t bigEndian(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

uint8_t paeth(int left, int up, int upLeft) {
    const int estimate = left + up - upLeft;
    const int toLeft = std::abs(estimate - left);
    const int toUp = std::abs(estimate - up);
    const int toUpLeft = std::abs(estimate - upLeft);
    if (toLeft <= toUp && toLeft <= toUpLeft) {
        return static_cast<uint8_t>(left);
    }
    return static_cast<uint8_t>(toUp <= toUpLeft ? up : upLeft);
}

// Undoes one row's filter in place; `previous` is the row above, unfiltered, or zeros for the first.
bool unfilter(uint8_t filter, std::span<uint8_t> row, std::span<const uint8_t> previous, size_t pixelBytes) {
    const size_t size = row.size();
    switch (filter) {
    case 0:
        return true;
    case 1:
        for (size_t i = pixelBytes; i < size; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + row[i - pixelBytes]);
        }
        return true;
    case 2:
        for (size_t i = 0; i < size; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + previous[i]);
        }
        return true;
    case 3:
        for (size_t i = 0; i < size; ++i) {
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            row[i] = static_cast<uint8_t>(row[i] + ((left + previous[i]) >> 1));
        }
        return true;
    case 4:
        for (size_t i = 0; i < size; ++i) {
            const bool inside = i >= pixelBytes;
            row[i] = static_cast<uint8_t>(row[i] + paeth(inside ? row[i - pixelBytes] : 0, previous[i],
                                                         inside ? previous[i - pixelBytes] : 0));
        }
        return true;
    default:
        return false;
    }
}

}  // namespace

ScreenshotPngReader::ScreenshotPngReader() : decompressor(libdeflate_alloc_decompressor()) {}

ScreenshotPngReader::~ScreenshotPngReader() { libdeflate_free_decompressor(decompressor); }

QImage ScreenshotPngReader::read(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        qCWarning(lcPortal, "cannot read %s: %s", qUtf8Printable(path), qUtf8Printable(file.errorString()));
        return {};
    }
    const QByteArray bytes = file.readAll();
    if (decompressor != nullptr && readPlain(bytes, spare)) {
        return spare;
    }
    // Qt's reader takes the bytes already read rather than the file a second time.
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    QImage image = reader.read();
    if (image.isNull()) {
        qCWarning(lcPortal, "cannot decode %s: %s", qUtf8Printable(path), qUtf8Printable(reader.errorString()));
    }
    return image;
}

void ScreenshotPngReader::releaseSpareMemory() {
    spare = QImage();
    compressed = {};
    filtered = {};
}

bool ScreenshotPngReader::readPlain(const QByteArray& file, QImage& image) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.constData());
    const size_t size = static_cast<size_t>(file.size());
    if (size < signature.size() || std::memcmp(bytes, signature.data(), signature.size()) != 0) {
        return false;
    }
    uint32_t width = 0;
    uint32_t height = 0;
    size_t pixelBytes = 0;
    compressed.clear();
    bool ended = false;
    for (size_t at = signature.size(); !ended;) {
        if (size - at < 12) {
            return false;
        }
        const uint32_t length = bigEndian(bytes + at);
        if (length > size - at - 12) {
            return false;
        }
        const uint8_t* type = bytes + at + 4;
        const uint8_t* data = type + 4;
        if (libdeflate_crc32(0, type, length + 4) != bigEndian(data + length)) {
            return false;
        }
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR") {
            // Once, first: 8 bits per sample, RGB (2) or RGBA (6), the one compression and filter method, no
            // interlacing.
            if (width != 0 || length != 13 || data[8] != 8 || (data[9] != 2 && data[9] != 6) || data[10] != 0 ||
                data[11] != 0 || data[12] != 0) {
                return false;
            }
            width = bigEndian(data);
            height = bigEndian(data + 4);
            pixelBytes = data[9] == 2 ? 3 : 4;
        } else if (name == "IDAT" && width != 0) {
            compressed.insert(compressed.end(), data, data + length);
        } else if (name == "IEND") {
            ended = true;
        } else if ((type[0] & 0x20) == 0 ||
                   std::ranges::any_of(chunksWithMeaning, [&](const char* meaningful) { return name == meaningful; })) {
            return false;
        }
        at += size_t{length} + 12;
    }
    // Qt's reader refuses pictures larger than its allocation limit.
    const qsizetype largestImageBytes = qsizetype{QImageReader::allocationLimit()} * 1024 * 1024;
    if (width == 0 || height == 0 || width > 0x7fffffff / 4 || qsizetype{width} * 4 * height > largestImageBytes) {
        return false;
    }
    const size_t rowBytes = size_t{width} * pixelBytes;
    filtered.resize((rowBytes + 1) * height);
    size_t inflated = 0;
    if (libdeflate_zlib_decompress(decompressor, compressed.data(), compressed.size(), filtered.data(),
                                   filtered.size(), &inflated) != LIBDEFLATE_SUCCESS ||
        inflated != filtered.size()) {
        return false;
    }
    const QImage::Format format = pixelBytes == 3 ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    const QSize dimensions(static_cast<int>(width), static_cast<int>(height));
    if (!image.isDetached() || image.size() != dimensions || image.format() != format) {
        image = QImage(dimensions, format);
        if (image.isNull()) {
            return false;
        }
    }
    const std::vector<uint8_t> zeros(rowBytes, 0);
    std::span<const uint8_t> previous(zeros);
    for (uint32_t y = 0; y < height; ++y) {
        uint8_t* line = filtered.data() + y * (rowBytes + 1);
        const std::span<uint8_t> row(line + 1, rowBytes);
        if (!unfilter(line[0], row, previous, pixelBytes)) {
            return false;
        }
        auto* pixels = reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(y)));
        if (pixelBytes == 3) {
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* sample = row.data() + x * 3;
                pixels[x] = 0xff000000 | (uint32_t{sample[0]} << 16) | (uint32_t{sample[1]} << 8) | sample[2];
            }
        } else {
            for (uint32_t x = 0; x < width; ++x) {
                const uint8_t* sample = row.data() + x * 4;
                pixels[x] = (uint32_t{sample[3]} << 24) | (uint32_t{sample[0]} << 16) | (uint32_t{sample[1]} << 8) |
                            sample[2];
            }
        }
        previous = row;
    }
    return true;
}

}  // namespace quorvel
