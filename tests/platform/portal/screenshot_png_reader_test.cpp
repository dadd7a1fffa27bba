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
            const int noise = y % 3 == 0 ? random.bounded(256) : 0;
            image.setPixelColor(x, y, QColor((x * 7 + noise) % 256, (y * 5) % 256, (x + y + noise / 2) % 256,
                                             format == QImage::Format_ARGB32 ? (x * 3 + y) % 256 : 255));
        }
    }
    return image;
}

void appendBigEndian(QByteArray& bytes, uint32_t value) {
    for (const int shift : {24, 16, 8, 0}) {
        bytes.append(static_cast<char>((value >> shift) & 0xff));
    }
}

void appendChunk(QByteArray& file, const char* type, const QByteArray& data) {
    appendBigEndian(file, static_cast<uint32_t>(data.size()));
    const QByteArray body = QByteArray(type, 4) + data;
    file.append(body);
    appendBigEndian(file, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.constData()),
                                                      static_cast<uInt>(body.size()))));
}

// An RGB PNG whose rows use the five filters in turn, which no encoder is bound to choose.
QByteArray everyFilterPng(const QImage& image) {
    const int width = image.width();
    const size_t rowBytes = static_cast<size_t>(width) * 3;
    std::vector<uint8_t> previous(rowBytes, 0);
    QByteArray filtered;
    for (int y = 0; y < image.height(); ++y) {
        std::vector<uint8_t> row;
        for (int x = 0; x < width; ++x) {
            const QRgb pixel = image.pixel(x, y);
            row.insert(row.end(), {static_cast<uint8_t>(qRed(pixel)), static_cast<uint8_t>(qGreen(pixel)),
                                   static_cast<uint8_t>(qBlue(pixel))});
        }
        const int filter = y % 5;
        filtered.append(static_cast<char>(filter));
        for (size_t i = 0; i < rowBytes; ++i) {
            const int left = i >= 3 ? row[i - 3] : 0;
            const int up = previous[i];
            const int upLeft = i >= 3 ? previous[i - 3] : 0;
            const int estimate = left + up - upLeft;
            const int paeth = std::abs(estimate - left) <= std::abs(estimate - up) &&
                                      std::abs(estimate - left) <= std::abs(estimate - upLeft)
                                  ? left
                                  : (std::abs(estimate - up) <= std::abs(estimate - upLeft) ? up : upLeft);
            const int predictions[] = {0, left, up, (left + up) / 2, paeth};
            filtered.append(static_cast<char>((row[i] - predictions[filter]) & 0xff));
        }
        previous = row;
    }
    uLongf compressedSize = compressBound(static_cast<uLong>(filtered.size()));
    QByteArray compressed(static_cast<qsizetype>(compressedSize), Qt::Uninitialized);
    compress(reinterpret_cast<Bytef*>(compressed.data()), &compressedSize,
             reinterpret_cast<const Bytef*>(filtered.constData()), static_cast<uLong>(filtered.size()));
    compressed.resize(static_cast<qsizetype>(compressedSize));

    QByteArray header;
    appendBigEndian(header, static_cast<uint32_t>(width));
    appendBigEndian(header, static_cast<uint32_t>(image.height()));
    header.append(QByteArray("\x08\x02\x00\x00\x00", 5));
    QByteArray file("\x89PNG\r\n\x1a\n", 8);
    appendChunk(file, "IHDR", header);
    // Split, as encoders do, so that the pieces must be joined.
    appendChunk(file, "IDAT", compressed.left(compressed.size() / 2));
    appendChunk(file, "IDAT", compressed.mid(compressed.size() / 2));
    appendChunk(file, "IEND", {});
    return file;
}

void expectSameAsQt(const QImage& read, const QString& path) {
    const QImage expected = QImageReader(path).read();
    EXPECT_EQ(read.isNull(), expected.isNull());
    EXPECT_EQ(read.format(), expected.format());
    EXPECT_TRUE(read == expected);
    EXPECT_EQ(read.colorSpace(), expected.colorSpace());
    EXPECT_EQ(read.dotsPerMeterX(), expected.dotsPerMeterX());
    EXPECT_EQ(read.textKeys(), expected.textKeys());
}

TEST(ScreenshotPngReaderTest, ReadsEveryKindOfFileAsQtsReaderDoes) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QImage noisy = picture({97, 41}, QImage::Format_RGB32, 1);
    struct Case {
        std::string name;
        std::function<QByteArray()> file;
    };
    const auto saved = [](QImage image) {
        return [image] {
            QByteArray bytes;
            QBuffer buffer(&bytes);
            buffer.open(QIODevice::WriteOnly);
            image.save(&buffer, "PNG");
            return bytes;
        };
    };
    QImage withText = noisy;
    withText.setText(QStringLiteral("Software"), QStringLiteral("a portal"));
    QImage withResolution = noisy;
    withResolution.setDotsPerMeterX(7874);
    withResolution.setDotsPerMeterY(7874);
    QImage withProfile = noisy;
    withProfile.setColorSpace(QColorSpace::DisplayP3);
    const std::vector<Case> cases{
        {"RGB", saved(noisy)},
        {"RGBA", saved(picture({64, 33}, QImage::Format_ARGB32, 2))},
        {"one pixel", saved(picture({1, 1}, QImage::Format_RGB32, 3))},
        {"every filter", [&] { return everyFilterPng(noisy); }},
        {"text", saved(withText)},
        {"resolution", saved(withResolution)},
        {"colour profile", saved(withProfile)},
        {"grey", saved(noisy.convertToFormat(QImage::Format_Grayscale8))},
        {"palette", saved(noisy.convertToFormat(QImage::Format_Indexed8))},
        {"16 bits", saved(noisy.convertToFormat(QImage::Format_RGBA64))},
        {"cut short", [&] { return saved(noisy)().chopped(40); }},
        {"damaged", [&] {
             QByteArray bytes = everyFilterPng(noisy);
             bytes[60] = static_cast<char>(bytes[60] ^ 0x10);
             return bytes;
         }},
        {"not a PNG", [] { return QByteArray("GIF89a"); }},
    };
    ScreenshotPngReader reader;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = folder.filePath(QString::fromStdString(c.name) + QStringLiteral(".png"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(c.file());
        file.close();
        expectSameAsQt(reader.read(path), path);
    }
    EXPECT_TRUE(reader.read(folder.filePath(QStringLiteral("missing.png"))).isNull());
}

TEST(ScreenshotPngReaderTest, APictureStillHeldKeepsItsPixelsAndALetGoOneLendsItsMemory) {
    QTemporaryDir folder;
    ASSERT_TRUE(folder.isValid());
    const QString first = folder.filePath(QStringLiteral("first.png"));
    const QString second = folder.filePath(QStringLiteral("second.png"));
    const QImage firstPicture = picture({80, 60}, QImage::Format_RGB32, 4);
    const QImage secondPicture = picture({80, 60}, QImage::Format_RGB32, 5);
    ASSERT_TRUE(firstPicture.save(first));
    ASSERT_TRUE(secondPicture.save(second));

    ScreenshotPngReader reader;
    const QImage held = reader.read(first);
    QImage next = reader.read(second);
    EXPECT_TRUE(held == firstPicture);
    EXPECT_TRUE(next == secondPicture);
    EXPECT_NE(held.constBits(), next.constBits());

    const uchar* memory = next.constBits();
    next = QImage();
    EXPECT_EQ(reader.read(first).constBits(), memory);
    EXPECT_TRUE(held == firstPicture);
}

}  // namespace
}  // namespace quorvel
