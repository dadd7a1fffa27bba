/*
 * Tests ScreenshotPngReader against QImageReader on PNG files from three sources: Qt's own writer,
 * a hand-built encoder that uses all five row filters and splits the image data, and chunk mixes
 * like those the GNOME and KDE Plasma portals write. Each file is first written to a temporary
 * folder because the reader takes a path. The first test then compares pixels, format, colour
 * space, resolution, offset and texts for each file. The second test checks that a picture still
 * held keeps its pixels, and that the memory of a released one is reused for the next read of the
 * same size.
 */
#include "platform/portal/screenshot_png_reader.h"

#include <QBuffer>
#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QRandomGenerator>
#include <QTemporaryDir>

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

namespace quorvel {
namespace {

// Noise over gradients and flat bands, so that every filter has work and the encoder chooses several.
QImage picture(QSize size, QImage::Format format, quint32 seed) {
    QImage image(size, format);
    QRandomGenerator random(seed);
    for (int y = 0; y < size.height(); ++y) {
        for (int x = 0; x < size.width(); ++x) {
            // Only every third row gets noise, so the other rows stay smooth gradients where
            // predicting filters pay off. The seed makes every run build the same picture.
            const int noise = y % 3 == 0 ? random.bounded(256) : 0;
            // Alpha varies only for Format_ARGB32. Any other format is opaque.
            image.setPixelColor(x, y, QColor((x * 7 + noise) % 256, (y * 5) % 256, (x + y + noise / 2) % 256,
                                             format == QImage::Format_ARGB32 ? (x * 3 + y) % 256 : 255));
        }
    }
    return image;
}

// PNG stores integers with the most significant byte first.
void appendBigEndian(QByteArray& bytes, uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

// A chunk is its data length (not counting type or CRC), the four-byte type, the data, and a
// CRC-32 over type plus data. zlib's crc32 computes that same CRC.
void appendChunk(QByteArray& file, const char* type, const QByteArray& data) {
    appendBigEndian(file, static_cast<uint32_t>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    file.append(body);
    appendBigEndian(file, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                                      static_cast<uInt>(body.size()))));
}

struct Chunk {
    // Exactly four bytes are read from here, so it must point to a four-letter chunk type.
    const char* type;
    QByteArray data;
};

QByteArray bigEndian(uint32_t value) {
    QByteArray bytes;
    appendBigEndian(bytes, value);
    return bytes;
}

// A plain text as tEXt holds it: keyword, zero byte, text.
Chunk text(const QByteArray& keyword, const QByteArray& value) { return {"tEXt", keyword + '\0' + value}; }

// Pixels per unit across and down, and the unit (1: metre, 0: none).
Chunk resolution(uint32_t x, uint32_t y, char unit) { return {"pHYs", bigEndian(x) + bigEndian(y) + unit}; }

// An RGB or RGBA PNG whose rows use the five filters in turn, which no encoder is bound to choose, with
// `before` between the header and the image data and `after` between the image data and the end.
QByteArray everyFilterPng(const QImage& image, const std::vector<Chunk>& before = {},
                          const std::vector<Chunk>& after = {}) {
    const int width = image.width();
    // Each channel is 8 bits, as the header below declares, so a pixel is 3 bytes for RGB and 4
    // with alpha.
    const size_t pixelBytes = image.hasAlphaChannel() ? 4 : 3;
    const size_t rowBytes = static_cast<size_t>(width) * pixelBytes;
    // The first row predicts from an all-zero row above it, which is what PNG decoders assume.
    std::vector<uint8_t> previous(rowBytes, 0);
    QByteArray filtered;
    for (int y = 0; y < image.height(); ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            row.insert(row.end(), {static_cast<uint8_t>(qRed(pixel)), static_cast<uint8_t>(qGreen(pixel)),
                                   static_cast<uint8_t>(qBlue(pixel))});
            if (pixelBytes == 4) {
                row.push_back(static_cast<uint8_t>(qAlpha(pixel)));
            }
        }
        // Filter types cycle as none, sub, up, average, Paeth. For example, row 7 uses 7 % 5 = 2,
        // the up filter.
        const int filter = y % 5;
        filtered.append(static_cast<char>(filter));
        for (size_t i = 0; i < rowBytes; ++i) {
            // The left and upper-left neighbours are the same channel one pixel back. They count
            // as zero for the row's first pixel.
            const int left = i >= pixelBytes ? row[i - pixelBytes] : 0;
            const int up = previous[i];
            const int upLeft = i >= pixelBytes ? previous[i - pixelBytes] : 0;
            // Paeth predicts with whichever of left, up and upLeft is nearest to left + up −
            // upLeft, preferring left and then up on ties. With left 10, up 20 and upLeft 15, the
            // estimate is 15, at distances 5, 5 and 0, so upLeft wins.
            const int estimate = left + up - upLeft;
            const int paeth = std::abs(estimate - left) <= std::abs(estimate - up) &&
                                      std::abs(estimate - left) <= std::abs(estimate - upLeft)
                                  ? left
                                  : (std::abs(estimate - up) <= std::abs(estimate - upLeft) ? up : upLeft);
            // The average filter floors: left 3 and up 4 give 3.
            const int predictions[] = {0, left, up, (left + up) / 2, paeth};
            // Masking wraps the difference modulo 256, so 3 − 10 is stored as 249. The decoder
            // adds the prediction back modulo 256.
            filtered.append(static_cast<char>((row[i] - predictions[filter]) & 0xff));
        }
        // The next row predicts from this row's unfiltered bytes, not the filtered ones.
        previous = row;
    }
    // compressBound gives the worst-case size for the buffer. compress then lowers compressedSize
    // to the bytes actually written, which the resize keeps.
    uLongf compressedSize = compressBound(static_cast<uLong>(filtered.size()));
    QByteArray compressed(static_cast<qsizetype>(compressedSize), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
             reinterpret_cast<const Bytef*>(filtered.constData()), static_cast<uLong>(filtered.size()));
    compressed.resize(static_cast<qsizetype>(compressedSize));

    // IHDR holds width, height, bit depth 8, colour type 6 (RGBA) or 2 (RGB), and zero for
    // compression, filter and interlace.
    const QByteArray header = bigEndian(static_cast<uint32_t>(width)) +
                              bigEndian(static_cast<uint32_t>(image.height())) +
                              QByteArray(pixelBytes == 4 ? "\x08\x06\x00\x00\x00" : "\x08\x02\x00\x00\x00", 5);
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    appendChunk(file, "IHDR", header);
    for (const Chunk& chunk : before) {
        appendChunk(file, chunk.type, chunk.data);
    }
    // Split, as encoders do, so that the pieces must be joined.
    appendChunk(file, "IDAT", compressed.left(compressed.size() / 2));
    // The two IDAT chunks together hold one zlib stream, cut in the middle.
    appendChunk(file, "IDAT", compressed.mid(compressed.size() / 2));
    for (const Chunk& chunk : after) {
        appendChunk(file, chunk.type, chunk.data);
    }
    // IEND has no data but still carries a length and a CRC.
    appendChunk(file, "IEND", {});
    return file;
}

// GNOME's portal (through GdkPixbuf) and KDE Plasma's (through Qt) write RGBA pictures with these chunks.
QByteArray gnomePortalPng(const QImage& image) {
    // sBIT declares 8 significant bits for each of the four RGBA channels.
    return everyFilterPng(image, {{"sBIT", QByteArray("\x08\x08\x08\x08", 4)},
                                  text("Software", "gnome-screenshot"),
                                  text("Creation Time", "Thu Dec 17 15:03:23 2026")});
}

// The pHYs chunk gives 3780 pixels per metre both ways, with the metre as unit.
QByteArray kdePortalPng(const QImage& image) { return everyFilterPng(image, {resolution(3780, 3780, 1)}); }

QString written(const QTemporaryDir& folder, const QString& name, const QByteArray& bytes) {
    const QString path = folder.filePath(name);
    QFile file(path);
    // A short write counts as a failure. The path is returned anyway, so the case still runs and
    // its comparison fails too.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size()) {
        ADD_FAILURE() << "cannot write " << path.toStdString();
    }
    return path;
}

void expectSameAsQt(const QImage& read, const QString& path) {
    const QImage expected = QImageReader(path).read();
    EXPECT_EQ(read.isNull(), expected.isNull());
    EXPECT_EQ(read.format(), expected.format());
    // QImage's operator== compares pixel contents, not buffer addresses.
    EXPECT_TRUE(read == expected);
    EXPECT_EQ(read.colorSpace(), expected.colorSpace());
    // These checks make the pHYs edge cases below (no unit, zero, past an int) match however Qt's
    // reader treats them.
    EXPECT_EQ(read.dotsPerMeterX(), expected.dotsPerMeterX());
    EXPECT_EQ(read.dotsPerMeterY(), expected.dotsPerMeterY());
    EXPECT_EQ(read.offset(), expected.offset());
    EXPECT_EQ(read.textKeys(), expected.textKeys());
    for (const QString& key : expected.textKeys()) {
        EXPECT_EQ(read.text(key), expected.text(key)) << key.toStdString();
    }
}

TEST(ScreenshotPngReaderTest, ReadsEveryKindOfFileAsQtsReaderDoes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QImage noisy = picture({97, 41}, QImage::Format_RGB32, 1);
    const QImage translucent = picture({64, 33}, QImage::Format_ARGB32, 2);
    struct Case {
        std::string name;
        std::function<QByteArray()> file;
    };
    // Each case holds a factory, so its file is built only when the loop reaches it, in the listed
    // order.
    const auto saved = [](QImage image) {
        return [image] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
    };
    // Everything built here is an RGBA file of translucent's 64×33 size, which is what lets each
    // read reuse the previous picture's memory.
    const auto withChunks = [&](std::vector<Chunk> before, std::vector<Chunk> after = {}) {
        return [&translucent, before, after] { return everyFilterPng(translucent, before, after); };
    };
    QImage withText = noisy;
    withText.setText(QStringLiteral("Software"), QStringLiteral("a portal"));
    QImage withResolution = noisy;
    // Sets the same resolution across and down.
    withResolution.setDotsPerMeterX(7874);
    withResolution.setDotsPerMeterY(7874);
    QImage withProfile = noisy;
    // Setting a colour space makes Qt's writer embed a profile, whose reading is then compared.
    withProfile.setColorSpace(QColorSpace::DisplayP3);
    // The RGBA cases share one size and follow each other, so that each picture's memory goes to the next:
    // nothing of one file's resolution or texts may stay on the next picture.
    const std::vector<Case> cases{
        {"RGB", saved(noisy)},
        {"one pixel", saved(picture({1, 1}, QImage::Format_RGB32, 3))},
        {"every filter", [&] { return everyFilterPng(noisy); }},
        {"text", saved(withText)},
        {"resolution", saved(withResolution)},
        {"colour profile", saved(withProfile)},
        {"grey", saved(noisy.convertToFormat(QImage::Format_Grayscale8))},
        {"palette", saved(noisy.convertToFormat(QImage::Format_Indexed8))},
        {"16 bits", saved(noisy.convertToFormat(QImage::Format_RGBA64))},
        {"RGBA", saved(translucent)},
        {"GNOME's portal", [&] { return gnomePortalPng(translucent); }},
        {"KDE Plasma's portal", [&] { return kdePortalPng(translucent); }},
        {"resolution of its own", withChunks({resolution(5000, 2500, 1)})},
        {"resolution in no unit", withChunks({resolution(5000, 2500, 0)})},
        {"resolution across only", withChunks({resolution(5000, 0, 1)})},
        {"resolution past an int", withChunks({resolution(0x80000000, 2500, 1)})},
        {"two resolutions", withChunks({resolution(5000, 5000, 1), resolution(2000, 2000, 1)})},
        {"resolution after the image", withChunks({}, {resolution(5000, 5000, 1)})},
        {"texts before and after the image", withChunks({text("Title", "before")}, {text("Author", "after")})},
        {"one keyword twice", withChunks({text("Title", "first"), text("Title", "second")})},
        {"fewer texts than the picture before", withChunks({text("Title", "alone")})},
        {"Latin-1 text", withChunks({text("Comment", "caf\xe9 \xa9")})},
        {"empty text", withChunks({text("Comment", "")})},
        {"text without keyword", withChunks({text("", "nameless")})},
        {"text without separator", withChunks({{"tEXt", "no separator"}})},
        {"compressed text", withChunks({{"zTXt", QByteArray("Comment\0\0x\x9c\x03\0\0\0\0\x01", 17)}})},
        {"offset", withChunks({{"oFFs", bigEndian(3) + bigEndian(4) + '\0'}})},
        {"cut short", [&] { return saved(noisy)().chopped(40); }},
        {"damaged", [&] {
             // The hand-built file has no encoder's own metadata, so it differs from the "RGB"
             // case.
             QByteArray bytes = everyFilterPng(noisy);
             // Byte 60 comes after the 8-byte signature, the 25-byte IHDR chunk and the IDAT's
             // 8-byte length and type. So this flips a bit inside the compressed data, and the
             // chunk's CRC no longer matches.
             bytes[60] = static_cast<char>(bytes[60] ^ 0x10);
             return bytes;
         }},
        {"not a PNG", [] { return QByteArray("GIF89a"); }},
    };
    // A single reader serves every case, so anything it keeps from one file is exposed by the
    // next.
    ScreenshotPngReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = written(folder, QString::fromStdString(c.name) + QStringLiteral(".png"), c.file());
        expectSameAsQt(reader.read(path), path);
    }
    // A path with no file behind it reads as a null image.
    EXPECT_TRUE(reader.read(folder.filePath(QStringLiteral("missing.png"))).isNull());
}

// The memory of a picture let go is lent to the next of its size, which only the reader's own way of
// reading does: the files the portals write must be read that way, since Qt's reader takes several times
// as long.
TEST(ScreenshotPngReaderTest, APictureStillHeldKeepsItsPixelsAndALetGoOneLendsItsMemory) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QImage firstPicture = picture({80, 60}, QImage::Format_ARGB32, 4);
    const QImage secondPicture = picture({80, 60}, QImage::Format_ARGB32, 5);
    // Unlike the first test's factory, this returns the bytes at once.
    const auto saved = [](const QImage& image) {
        QByteArray bytes;
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::WriteOnly);
        image.save(&buffer, "PNG");
        return bytes;
    };
    // Three writers produce the same two pictures, covering both the portals' chunk layouts and
    // Qt's encoder.
    const std::vector<std::pair<std::string, std::function<QByteArray(const QImage&)>>> writers{
        {"GNOME's portal", gnomePortalPng}, {"KDE Plasma's portal", kdePortalPng}, {"Qt's writer", saved}};
    for (const auto& [name, write] : writers) {
        SCOPED_TRACE(name);
        const QString first = written(folder, QStringLiteral("first.png"), write(firstPicture));
        const QString second = written(folder, QStringLiteral("second.png"), write(secondPicture));

        ScreenshotPngReader reader;
        const QImage held = reader.read(first);
        // The first picture is still held while the second is read, so the reader must not write
        // into its memory.
        QImage next = reader.read(second);
        EXPECT_TRUE(held == firstPicture);
        EXPECT_TRUE(next == secondPicture);
        EXPECT_NE(held.constBits(), next.constBits());

        // Records the second picture's buffer, then releases it.
        const uchar* memory = next.constBits();
        next = QImage();
        // Memory freed by the picture would go to this one.
        const QImage elsewhere(firstPicture.size(), firstPicture.format());
        // elsewhere was allocated after the release and before this read. So this equality holds
        // only if the reader kept the freed block for itself instead of leaving it to the
        // allocator.
        const QImage again = reader.read(first);
        EXPECT_EQ(again.constBits(), memory);
        EXPECT_NE(elsewhere.constBits(), memory);
        EXPECT_TRUE(again == firstPicture);
        // Reusing memory must leave the picture still held unchanged.
        EXPECT_TRUE(held == firstPicture);
    }
}

}  // namespace
}  // namespace quorvel
