/*
 * Tests KwinRawPicture's three parts. layoutFrom turns the result map KWin sends into a layout, or
 * refuses it. pictureOver rebuilds a QImage from the pipe's bytes by that layout. meansNotForUs
 * sorts D-Bus error names into those that end the use of KWin and those that only fail one
 * capture. The helpers build a picture with distinct pixels in a chosen format, its result map,
 * and its bytes with each row padded to a given stride.
 */
#include "platform/kwin/kwin_raw_picture.h"

#include <QImage>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// The results KWin sends with a picture, with its D-Bus types: unsigned 32-bit counts and format.
QVariantMap resultsFor(const QImage& picture, uint stride) {
    // scale is the one double; the counts and format are uint, as D-Bus carries them unsigned.
    return {{QStringLiteral("type"), QStringLiteral("raw")},
            {QStringLiteral("width"), uint(picture.width())},
            {QStringLiteral("height"), uint(picture.height())},
            {QStringLiteral("stride"), stride},
            {QStringLiteral("format"), uint(picture.format())},
            {QStringLiteral("scale"), 1.0}};
}

// Every pixel differs from its neighbours, so that a row read from the wrong place shows.
QImage distinctPicture(int width, int height, QImage::Format format) {
    // Built in ARGB32 and converted, so every format starts from the same pixels, e.g. (3, 2) is
    // (21, 26, 5, 255).
    QImage picture(width, height, QImage::Format_ARGB32);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            picture.setPixel(x, y, qRgba(x * 7 % 256, y * 13 % 256, (x + y) % 256, 255));
        }
    }
    return picture.convertToFormat(format);
}

// The bytes KWin writes: each row of the picture, padded to `stride`.
QByteArray bytesOf(const QImage& picture, int stride) {
    // Padding is filled with 0x5a, so reading padding as pixels changes the picture.
    QByteArray bytes(qsizetype{stride} * picture.height(), '\x5a');
    for (int y = 0; y < picture.height(); ++y) {
        // Copies bytesPerLine, which for RGB888 includes QImage's own padding to the next 32-bit
        // boundary.
        std::memcpy(bytes.data() + qsizetype{y} * stride, picture.constScanLine(y), size_t(picture.bytesPerLine()));
    }
    return bytes;
}

TEST(KwinRawPictureTest, ThePictureIsReadInKWinsFormatWhateverTheRowPadding) {
    struct Case {
        const char* what;
        QImage::Format format;
        int width;
        int extraBytesPerRow;
    };
    // RGB888 at width 37 is 111 bytes a row, which QImage pads to 112.
    const Case cases[] = {
        {"premultiplied ARGB, as KWin renders", QImage::Format_ARGB32_Premultiplied, 37, 0},
        {"RGB32 with padded rows", QImage::Format_RGB32, 37, 64},
        {"RGBA8888", QImage::Format_RGBA8888_Premultiplied, 5, 0},
        // Three bytes a pixel: 37 of them leave a row that QImage pads to a 32-bit boundary.
        {"RGB888", QImage::Format_RGB888, 37, 0},
    };
    for (const Case& c : cases) {
        const QImage expected = distinctPicture(c.width, 11, c.format);
        // E.g. RGB32 at width 37 is 148 bytes a row, plus 64 gives a stride of 212.
        const int stride = int(expected.bytesPerLine()) + c.extraBytesPerRow;
        const auto layout = KwinRawPicture::layoutFrom(resultsFor(expected, uint(stride)));
        ASSERT_TRUE(layout) << c.what;
        // The byte count is the stride times the height, e.g. 212 times 11 is 2332 for the padded
        // case.
        EXPECT_EQ(layout->byteCount(), qsizetype{stride} * 11) << c.what;
        const QImage picture = KwinRawPicture::pictureOver(bytesOf(expected, stride), *layout);
        EXPECT_EQ(picture.format(), c.format) << c.what;
        EXPECT_EQ(picture, expected) << c.what;
    }
}

TEST(KwinRawPictureTest, ResultsThatDoNotDescribeAReadablePictureAreRefused) {
    const QImage picture = distinctPicture(10, 4, QImage::Format_ARGB32_Premultiplied);
    // Ten ARGB32 pixels are 40 bytes, so a stride of 40 has no padding.
    const QVariantMap good = resultsFor(picture, 40);
    ASSERT_TRUE(KwinRawPicture::layoutFrom(good));
    struct Case {
        const char* what;
        const char* key;
        QVariant value;
    };
    // A stride of 36 is shorter than the 40 bytes the width needs, and 42 is not a multiple of 4.
    // A height of 0x7fffffff at a stride of 40 needs more bytes than a QImage can hold.
    const Case cases[] = {
        {"a type other than raw", "type", QStringLiteral("png")},
        {"no width", "width", QVariant()},
        {"a width of nothing", "width", 0u},
        {"no height", "height", QVariant()},
        {"rows shorter than the width", "stride", 36u},
        {"rows not on a 32-bit boundary", "stride", 42u},
        {"the invalid format", "format", uint(QImage::Format_Invalid)},
        {"a format past Qt's", "format", uint(QImage::NImageFormats)},
        {"a count that is no number", "height", QStringLiteral("four")},
        {"more bytes than an image may hold", "height", 0x7fffffffu},
    };
    for (const Case& c : cases) {
        QVariantMap results = good;
        // An invalid QVariant in a case means the key is removed rather than replaced.
        if (c.value.isValid()) {
            results.insert(QLatin1String(c.key), c.value);
        } else {
            results.remove(QLatin1String(c.key));
        }
        EXPECT_FALSE(KwinRawPicture::layoutFrom(results)) << c.what;
    }
}

TEST(KwinRawPictureTest, OnlyARefusalOfUsOrAMissingServiceEndsTheUseOfKWin) {
    // A refusal, an absent service, denied access or an unknown method stop KWin's use for good. A
    // bad screen, a cancel or no reply fail only that capture.
    const std::pair<const char*, bool> cases[] = {
        {"org.kde.KWin.ScreenShot2.Error.NoAuthorized", true},
        {"org.freedesktop.DBus.Error.ServiceUnknown", true},
        {"org.freedesktop.DBus.Error.AccessDenied", true},
        {"org.freedesktop.DBus.Error.UnknownMethod", true},
        // One capture that failed says nothing about the next.
        {"org.kde.KWin.ScreenShot2.Error.InvalidScreen", false},
        {"org.kde.KWin.ScreenShot2.Error.Cancelled", false},
        {"org.freedesktop.DBus.Error.NoReply", false},
    };
    for (const auto& [name, notForUs] : cases) {
        EXPECT_EQ(KwinRawPicture::meansNotForUs(QString::fromLatin1(name)), notForUs) << name;
    }
}

}  // namespace
}  // namespace quorvel
