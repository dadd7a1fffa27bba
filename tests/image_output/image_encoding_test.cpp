/*
 * Encodes noise pictures with ImageOutput::data and decodes them with QImageReader. For each type
 * it checks the detected format, the size and the stored resolution. For PNG and TIFF it checks
 * exact pixels and whether an alpha channel is present. It also checks the PNG colour type byte,
 * the JPEG quantization table and that an empty image gives no bytes. Types other than PNG, JPEG
 * and TIFF are expected to come back as PNG.
 */
#include "image_output/image_output.h"
#include "noise_picture.h"

#include <QBuffer>
#include <QImageReader>

#include <gtest/gtest.h>

#include <cmath>

namespace quorvel {
namespace {

// Only the bottom-right pixel becomes transparent, so alpha appears nowhere but in the final row.
QImage lastPixelClear(QImage image) {
    image.setPixelColor(image.width() - 1, image.height() - 1, QColor(0, 0, 0, 0));
    return image;
}

struct Decoded {
    QByteArray format;
    QImage image;
};

// The format is detected from the bytes themselves and read before the image, as the buffer has no
// file name to go by.
Decoded decode(const QByteArray& bytes) {
    QBuffer buffer;
    buffer.setData(bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    return {format, reader.read()};
}

// Qt stores resolution per metre; 0.0254 metres per inch turns it into pixels per inch.
double pixelsPerInch(const QImage& image) { return image.dotsPerMeterX() * 0.0254; }

TEST(ImageEncodingTest, FormatsAndRecordedResolution) {
    struct Case {
        QStringView type;
        const char* format;
    };
    const Case types[] = {{ImageOutput::pngType, "png"},
                          {ImageOutput::jpegType, "jpeg"},
                          {ImageOutput::tiffType, "tiff"},
                          {u"image/gif", "png"},
                          {u"image/heic", "png"}};
    const QImage image = noise(37, 23, false);
    for (const auto& t : types) {
        // Scales below 1, 0 included, are expected to record 72 ppi; 1.5 gives 108 and 3 gives
        // 216.
        for (const double scale : {0.0, 0.5, 1.0, 1.5, 2.0, 3.0}) {
            SCOPED_TRACE(t.format + std::string(" at scale ") + std::to_string(scale));
            const auto bytes = ImageOutput::data(image, t.type, scale);
            ASSERT_TRUE(bytes.has_value());
            const Decoded decoded = decode(*bytes);
            EXPECT_EQ(decoded.format, t.format);
            EXPECT_EQ(decoded.image.size(), image.size());
            EXPECT_NEAR(pixelsPerInch(decoded.image), 72 * std::max(1.0, scale), 0.5);
            EXPECT_NEAR(decoded.image.dotsPerMeterY() * 0.0254, 72 * std::max(1.0, scale), 0.5);
        }
    }
}

// PNG and TIFF are lossless: the pixels come back exactly, transparency included, and opaque
// images carry no alpha channel.
TEST(ImageEncodingTest, LosslessRoundTrips) {
    struct Case {
        const char* title;
        QImage image;
        bool transparent;
    };
    const Case cases[] = {
        {"opaque, several bands", noise(301, 517, false), false},
        {"transparent, several bands", noise(301, 517, true), true},
        {"one row", noise(64, 1, false), false},
        {"one column", noise(1, 64, true), true},
        {"opaque without an alpha format", noise(50, 70, false).convertToFormat(QImage::Format_RGB32), false},
        {"one transparent pixel, in the last row", lastPixelClear(noise(301, 517, false)), true},
    };
    for (const auto& c : cases) {
        for (const QStringView type : {ImageOutput::pngType, ImageOutput::tiffType}) {
            SCOPED_TRACE(std::string(c.title) + " as " + type.toString().toStdString());
            const auto bytes = ImageOutput::data(c.image, type, 2);
            ASSERT_TRUE(bytes.has_value());
            const QImage back = decode(*bytes).image;
            ASSERT_EQ(back.size(), c.image.size());
            EXPECT_EQ(back.hasAlphaChannel(), c.transparent);
            // Both sides are compared in ARGB32, so the stored format does not matter, only
            // colours and alpha.
            const QImage expected = c.image.convertToFormat(QImage::Format_ARGB32);
            EXPECT_EQ(back.convertToFormat(QImage::Format_ARGB32), expected);
        }
    }
}

TEST(ImageEncodingTest, PngRecordsRgbOrRgbaColourType) {
    const auto opaque = ImageOutput::data(noise(8, 8, false), ImageOutput::pngType, 1);
    const auto transparent = ImageOutput::data(noise(8, 8, true), ImageOutput::pngType, 1);
    // Offset 25 is past the 8-byte signature, the 4-byte chunk length, the 4-byte IHDR type, the
    // 4-byte width, the 4-byte height and the 1-byte bit depth.
    ASSERT_TRUE(opaque && transparent);
    // The colour type byte of the header chunk: 2 is RGB, 6 is RGB with alpha.
    EXPECT_EQ(opaque->at(25), 2);
    EXPECT_EQ(transparent->at(25), 6);
}

// The luminance quantization table of a libjpeg-style encoder at quality 92.
TEST(ImageEncodingTest, JpegUsesQuality92) {
    const auto bytes = ImageOutput::data(noise(64, 64, false), ImageOutput::jpegType, 1);
    ASSERT_TRUE(bytes.has_value());
    const int standardLuminance[64] = {16, 11, 10, 16, 24,  40,  51,  61,  12, 12, 14, 19, 26,  58,  60,  55,
                                       14, 13, 16, 24, 40,  57,  69,  56,  14, 17, 22, 29, 51,  87,  80,  62,
                                       18, 22, 37, 56, 68,  109, 103, 77,  24, 35, 55, 64, 81,  104, 113, 92,
                                       49, 64, 78, 87, 103, 121, 120, 101, 72, 92, 95, 98, 112, 100, 103, 99};
    // At quality 92 the factor is 200 - 184 = 16, so the first entry 16 becomes (16 × 16 + 50) /
    // 100 = 3.
    const auto tableSum = [&](int quality) {
        const int factor = quality < 50 ? 5000 / quality : 200 - 2 * quality;
        int sum = 0;
        for (const int q : standardLuminance) {
            sum += std::clamp((q * factor + 50) / 100, 1, 255);
        }
        return sum;
    };
    // FF DB starts the quantization table segment; after two length bytes comes one byte naming
    // the table, then its 64 entries.
    const qsizetype marker = bytes->indexOf("\xFF\xDB");
    ASSERT_GE(marker, 0);
    ASSERT_EQ(bytes->at(marker + 4) & 0x0F, 0);  // table 0, 8-bit entries
    int sum = 0;
    // The entries are stored in zigzag order, so they are summed rather than compared place by
    // place.
    for (int i = 0; i < 64; ++i) {
        sum += static_cast<unsigned char>(bytes->at(marker + 5 + i));
    }
    EXPECT_EQ(sum, tableSum(92));
    // The neighbouring qualities give other sums, so the check can tell 92 apart from them.
    EXPECT_NE(tableSum(92), tableSum(90));
    EXPECT_NE(tableSum(92), tableSum(95));
}

TEST(ImageEncodingTest, EmptyImageGivesNothing) {
    for (const QStringView type : {ImageOutput::pngType, ImageOutput::jpegType, ImageOutput::tiffType}) {
        EXPECT_FALSE(ImageOutput::data(QImage(), type, 1).has_value());
    }
}

}  // namespace
}  // namespace quorvel
