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
#include <optional>
#include <string_view>
#include <utility>

namespace quorvel {
namespace {

constexpr std::array<uint8_t, 8> signature{0x89, 'P', 'N', 'G', '\r', '\n', 0x1a, '\n'};
// Chunks from which Qt's reader gives the image a colour space, transparency, an offset, or texts
// compressed or in UTF-8.
constexpr std::array<const char*, 9> chunksWithMeaning{"tRNS", "gAMA", "cHRM", "sRGB", "iCCP",
                                                       "oFFs", "zTXt", "iTXt", "eXIf"};
// Keywords are 1 to 79 bytes. More texts, or longer ones, than these are no portal's, and libpng may
// leave some out.
constexpr size_t longestKeyword = 79;
constexpr size_t mostTexts = 64;
constexpr size_t longestText = 65536;
// pHYs's unit that means metres.
constexpr uint8_t perMetre = 1;

uint32_t bigEndian(const uint8_t* bytes) {
    return (uint32_t{bytes[0]} << 24) | (uint32_t{bytes[1]} << 16) | (uint32_t{bytes[2]} << 8) | bytes[3];
}

// The prediction of the Paeth filter, from the bytes to the left, above and above-left.
uint8_t paeth(int left, int up, int upLeft) {
    const int toLeft = std::abs(up - upLeft);
    const int toUp = std::abs(left - upLeft);
    const int toUpLeft = std::abs(left + up - 2 * upLeft);
    return static_cast<uint8_t>(toLeft <= toUp && toLeft <= toUpLeft ? left : (toUp <= toUpLeft ? up : upLeft));
}

// Undoes one row's filter in place; `previous` is the row above, unfiltered, or zeros for the first. The
// first pixel has nothing to its left, which the filters take as zeros; the loops after it run without
// a test, each byte of a pixel independent of the others.
template <size_t pixelBytes>
bool unfilter(uint8_t filter, uint8_t* __restrict row, const uint8_t* __restrict previous, size_t size) {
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
        for (size_t i = 0; i < pixelBytes; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + (previous[i] >> 1));
        }
        for (size_t i = pixelBytes; i < size; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + ((row[i - pixelBytes] + previous[i]) >> 1));
        }
        return true;
    case 4:
        for (size_t i = 0; i < pixelBytes; ++i) {
            row[i] = static_cast<uint8_t>(row[i] + previous[i]);
        }
        for (size_t i = pixelBytes; i < size; i += pixelBytes) {
            for (size_t channel = i; channel < i + pixelBytes; ++channel) {
                row[channel] = static_cast<uint8_t>(
                    row[channel] + paeth(row[channel - pixelBytes], previous[channel], previous[channel - pixelBytes]));
            }
        }
        return true;
    default:
        return false;
    }
}

// One row of RGB or RGBA samples as Qt's 32-bit pixels.
template <size_t pixelBytes>
void toPixels(const uint8_t* __restrict samples, uint32_t* __restrict pixels, size_t width) {
    for (size_t x = 0; x < width; ++x) {
        const uint8_t* sample = samples + x * pixelBytes;
        const uint32_t alpha = pixelBytes == 4 ? sample[3] : 0xff;
        pixels[x] = (alpha << 24) | (uint32_t{sample[0]} << 16) | (uint32_t{sample[1]} << 8) | sample[2];
    }
}

template <size_t pixelBytes>
bool unfilterInto(std::vector<uint8_t>& filtered, QImage& image, size_t width, size_t height) {
    const size_t rowBytes = width * pixelBytes;
    const std::vector<uint8_t> zeros(rowBytes, 0);
    const uint8_t* previous = zeros.data();
    for (size_t y = 0; y < height; ++y) {
        uint8_t* line = filtered.data() + y * (rowBytes + 1);
        uint8_t* row = line + 1;
        if (!unfilter<pixelBytes>(line[0], row, previous, rowBytes)) {
            return false;
        }
        toPixels<pixelBytes>(row, reinterpret_cast<uint32_t*>(image.scanLine(static_cast<int>(y))), width);
        previous = row;
    }
    return true;
}

// What a tEXt chunk says, as libpng hands it to Qt's reader: a keyword, a zero byte and the text, both
// Latin-1. None where libpng might read it otherwise, which Qt's reader then settles.
std::optional<std::pair<QString, QString>> plainText(const uint8_t* data, size_t length) {
    const auto* begin = reinterpret_cast<const char*>(data);
    const std::string_view chunk(begin, length);
    const size_t end = chunk.find('\0');
    if (length > longestText || end == 0 || end > longestKeyword || end == std::string_view::npos ||
        chunk.find('\0', end + 1) != std::string_view::npos) {
        return std::nullopt;
    }
    return std::pair{QString::fromLatin1(begin, static_cast<qsizetype>(end)),
                     QString::fromLatin1(begin + end + 1, static_cast<qsizetype>(length - end - 1))};
}

}  // namespace

// What the chunks around the image data say.
struct ScreenshotPngReader::Layout {
    uint32_t width = 0;
    uint32_t height = 0;
    size_t pixelBytes = 0;
    // pHYs in pixels per metre, where the file gives them so.
    std::optional<std::pair<uint32_t, uint32_t>> resolution;
    bool resolutionRead = false;
    std::vector<std::pair<QString, QString>> texts;
};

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

bool ScreenshotPngReader::readChunks(const QByteArray& file, Layout& layout) {
    const auto* bytes = reinterpret_cast<const uint8_t*>(file.constData());
    const size_t size = static_cast<size_t>(file.size());
    if (size < signature.size() || std::memcmp(bytes, signature.data(), signature.size()) != 0) {
        return false;
    }
    compressed.clear();
    enum class Data { before, inside, after } data = Data::before;
    for (size_t at = signature.size();;) {
        if (size - at < 12) {
            return false;
        }
        const uint32_t length = bigEndian(bytes + at);
        if (length > size - at - 12) {
            return false;
        }
        const uint8_t* type = bytes + at + 4;
        const uint8_t* body = type + 4;
        if (libdeflate_crc32(0, type, length + 4) != bigEndian(body + length)) {
            return false;
        }
        at += size_t{length} + 12;
        const std::string_view name(reinterpret_cast<const char*>(type), 4);
        if (name == "IHDR") {
            // Once, first: 8 bits per sample, RGB (2) or RGBA (6), the one compression and filter method, no
            // interlacing.
            if (at != signature.size() + 25 || length != 13 || body[8] != 8 || (body[9] != 2 && body[9] != 6) ||
                body[10] != 0 || body[11] != 0 || body[12] != 0) {
                return false;
            }
            layout.width = bigEndian(body);
            layout.height = bigEndian(body + 4);
            layout.pixelBytes = body[9] == 2 ? 3 : 4;
            continue;
        }
        if (layout.width == 0) {
            return false;
        }
        if (name == "IDAT") {
            // In one run, as the format asks.
            if (data == Data::after) {
                return false;
            }
            data = Data::inside;
            compressed.insert(compressed.end(), body, body + length);
            continue;
        }
        if (data == Data::inside) {
            data = Data::after;
        }
        if (name == "IEND") {
            return data == Data::after;
        }
        if (name == "pHYs") {
            // libpng takes one, before the image data; Qt's reader then keeps it only in metres, as an int.
            const uint32_t x = length == 9 ? bigEndian(body) : 0;
            const uint32_t y = length == 9 ? bigEndian(body + 4) : 0;
            if (data != Data::before || layout.resolutionRead || length != 9 || x > 0x7fffffff || y > 0x7fffffff) {
                return false;
            }
            layout.resolutionRead = true;
            if (body[8] == perMetre) {
                layout.resolution = std::pair{x, y};
            }
        } else if (name == "tEXt") {
            std::optional<std::pair<QString, QString>> text = plainText(body, length);
            if (!text || layout.texts.size() == mostTexts) {
                return false;
            }
            layout.texts.push_back(std::move(*text));
        } else if ((type[0] & 0x20) == 0 ||
                   std::ranges::any_of(chunksWithMeaning, [&](const char* meaningful) { return name == meaningful; })) {
            return false;
        }
    }
}

bool ScreenshotPngReader::readPlain(const QByteArray& file, QImage& image) {
    Layout layout;
    if (!readChunks(file, layout)) {
        return false;
    }
    const uint32_t width = layout.width;
    const uint32_t height = layout.height;
    // Qt's reader refuses pictures larger than its allocation limit.
    const qsizetype largestImageBytes = qsizetype{QImageReader::allocationLimit()} * 1024 * 1024;
    if (height == 0 || width > 0x7fffffff / 4 || qsizetype{width} * 4 * height > largestImageBytes) {
        return false;
    }
    const size_t rowBytes = size_t{width} * layout.pixelBytes;
    filtered.resize((rowBytes + 1) * height);
    size_t inflated = 0;
    if (libdeflate_zlib_decompress(decompressor, compressed.data(), compressed.size(), filtered.data(),
                                   filtered.size(), &inflated) != LIBDEFLATE_SUCCESS ||
        inflated != filtered.size()) {
        return false;
    }
    const QImage::Format format = layout.pixelBytes == 3 ? QImage::Format_RGB32 : QImage::Format_ARGB32;
    const QSize dimensions(static_cast<int>(width), static_cast<int>(height));
    // The last picture's memory, unless someone still holds it, or it keeps texts this file does not
    // overwrite (an image cannot drop a text).
    const bool reusable =
        image.isDetached() && image.size() == dimensions && image.format() == format &&
        std::ranges::all_of(image.textKeys(), [&](const QString& key) {
            return std::ranges::any_of(layout.texts, [&](const auto& text) { return text.first == key; });
        });
    if (!reusable) {
        image = QImage(dimensions, format);
        if (image.isNull()) {
            return false;
        }
    }
    if (!(layout.pixelBytes == 3 ? unfilterInto<3>(filtered, image, width, height)
                                 : unfilterInto<4>(filtered, image, width, height))) {
        return false;
    }
    // A new image has the screen's resolution; the file's, in metres, replaces it.
    const QImage fresh(1, 1, format);
    const auto [across, down] = layout.resolution.value_or(std::pair{0u, 0u});
    image.setDotsPerMeterX(across != 0 ? static_cast<int>(across) : fresh.dotsPerMeterX());
    image.setDotsPerMeterY(down != 0 ? static_cast<int>(down) : fresh.dotsPerMeterY());
    for (const auto& [key, value] : layout.texts) {
        image.setText(key, value);
    }
    return true;
}

}  // namespace quorvel
