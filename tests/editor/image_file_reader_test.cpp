#include "../support/large_png.h"
#include "editor/available_memory.h"
#include "editor/image_file_reader.h"
#include "../support/skip_or_fail_on_ci.h"

#include <QBuffer>
#include <QColorSpace>
#include <QDir>
#include <QFile>
#include <QImageReader>
#include <QImageWriter>
#include <QLocale>
#include <QPainter>
#include <QPixmap>
#include <QTemporaryDir>
#include <QtEndian>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <libheif/heif.h>

#include <gtest/gtest.h>
#include <zlib.h>

#include <chrono>
#include <cstring>
#include <future>
#include <memory>
#include <variant>

namespace quorvel {
namespace {

using Kind = ImageFileFailure::Kind;

// How a test HEIF file describes its colours.
struct NoProfile {};
struct IccProfile {
    QColorSpace space;
};
struct NclxPrimaries {
    heif_color_primaries primaries;
};
using HeifColours = std::variant<NoProfile, IccProfile, NclxPrimaries>;

using NclxProfile = std::unique_ptr<heif_color_profile_nclx, void (*)(heif_color_profile_nclx*)>;

// Either goes with the image; libheif writes coded primaries only when told to.
void attachColours(heif_image* image, heif_encoding_options& options, const HeifColours& colours, NclxProfile& nclx) {
    if (const auto* icc = std::get_if<IccProfile>(&colours)) {
        const QByteArray profile = icc->space.iccProfile();
        heif_image_set_raw_color_profile(image, "prof", profile.constData(), static_cast<std::size_t>(profile.size()));
    } else if (const auto* coded = std::get_if<NclxPrimaries>(&colours)) {
        nclx.reset(heif_nclx_color_profile_alloc());
        heif_nclx_color_profile_set_color_primaries(nclx.get(), coded->primaries);
        heif_nclx_color_profile_set_transfer_characteristics(nclx.get(), heif_transfer_characteristic_IEC_61966_2_1);
        heif_image_set_nclx_color_profile(image, nclx.get());
        options.macOS_compatibility_workaround_no_nclx_profile = 0;
    }
}

// Writes `pixels` as a HEIF file the way cameras and phones do, the stored picture turned so that
// `orientation` brings it back upright. False when libheif has no encoder for `compression` here.
bool writeHeif(const QString& path, const QImage& pixels, heif_compression_format compression,
               heif_orientation orientation = heif_orientation_normal, const HeifColours& colours = NoProfile{}) {
    const std::unique_ptr<heif_context, decltype(&heif_context_free)> context(heif_context_alloc(), heif_context_free);
    heif_encoder* encoder = nullptr;
    if (heif_context_get_encoder_for_format(context.get(), compression, &encoder).code != heif_error_Ok) {
        return false;
    }
    const std::unique_ptr<heif_encoder, decltype(&heif_encoder_release)> ownedEncoder(encoder, heif_encoder_release);
    heif_encoder_set_lossy_quality(encoder, 95);

    // Stored turned the other way, so that applying `orientation` gives `pixels` back.
    const QImage stored = pixels.convertToFormat(QImage::Format_RGB888)
                              .transformed(orientation == heif_orientation_rotate_90_cw ? QTransform().rotate(-90)
                                                                                        : QTransform())
                              .mirrored(orientation == heif_orientation_flip_horizontally, false);
    heif_image* image = nullptr;
    heif_image_create(stored.width(), stored.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    const std::unique_ptr<heif_image, decltype(&heif_image_release)> ownedImage(image, heif_image_release);
    heif_image_add_plane(image, heif_channel_interleaved, stored.width(), stored.height(), 8);
    int stride = 0;
    std::uint8_t* plane = heif_image_get_plane(image, heif_channel_interleaved, &stride);
    for (int y = 0; y < stored.height(); ++y) {
        std::memcpy(plane + static_cast<std::ptrdiff_t>(y) * stride, stored.constScanLine(y),
                    static_cast<std::size_t>(stored.width()) * 3);
    }
    const std::unique_ptr<heif_encoding_options, decltype(&heif_encoding_options_free)> options(
        heif_encoding_options_alloc(), heif_encoding_options_free);
    options->image_orientation = orientation;
    NclxProfile nclx(nullptr, heif_nclx_color_profile_free);
    attachColours(image, *options, colours, nclx);
    return heif_context_encode_image(context.get(), image, encoder, options.get(), nullptr).code == heif_error_Ok &&
           heif_context_write_to_file(context.get(), QFile::encodeName(path).constData()).code == heif_error_Ok;
}

// Left half red, right half blue.
QImage twoHalves(int width, int height) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::blue);
    QPainter(&image).fillRect(0, 0, width / 2, height, Qt::red);
    return image;
}

// Within what lossy coding changes in a flat area.
void expectNear(QColor actual, QColor expected, int tolerance = 6) {
    EXPECT_NEAR(actual.red(), expected.red(), tolerance);
    EXPECT_NEAR(actual.green(), expected.green(), tolerance);
    EXPECT_NEAR(actual.blue(), expected.blue(), tolerance);
}

class ImageFileReaderTest : public ::testing::Test {
protected:
    QString path(const QString& name) const { return scratch.filePath(name); }

    QTemporaryDir scratch;
};

TEST_F(ImageFileReaderTest, HeicHeifAndAvifOpenUprightThroughLibheif) {
    struct Case {
        const char* name;
        heif_compression_format compression;
        heif_orientation orientation;
    };
    const Case cases[] = {
        {"photo.heic", heif_compression_HEVC, heif_orientation_normal},
        {"turned.heif", heif_compression_HEVC, heif_orientation_rotate_90_cw},
        {"mirrored.avif", heif_compression_AV1, heif_orientation_flip_horizontally},
    };
    int written = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (!writeHeif(path(c.name), twoHalves(128, 64), c.compression, c.orientation)) {
            continue;
        }
        ++written;
        const ImageFileContents contents = readImageFile(path(c.name));
        ASSERT_FALSE(contents.failure) << contents.failure->reason.toStdString();
        // Unturned, the picture would be 64 × 128 or have its red on the right.
        EXPECT_EQ(contents.image.size(), QSize(128, 64));
        expectNear(contents.image.pixelColor(8, 32), Qt::red);
        expectNear(contents.image.pixelColor(120, 32), Qt::blue);
    }
    if (written == 0) {
        QUORVEL_SKIP_OR_FAIL_ON_CI("libheif has no HEVC or AV1 encoder here");
    }
}

TEST_F(ImageFileReaderTest, HeifColourProfilesAreConvertedToSRgb) {
    const QColor stored(200, 100, 50);
    struct Case {
        const char* name;
        HeifColours colours;
        QColorSpace space;  // what the stored values mean
    };
    const Case cases[] = {
        {"no profile", NoProfile{}, QColorSpace(QColorSpace::SRgb)},
        {"ICC profile", IccProfile{QColorSpace(QColorSpace::AdobeRgb)}, QColorSpace(QColorSpace::AdobeRgb)},
        {"coded primaries", NclxPrimaries{heif_color_primaries_SMPTE_EG_432_1}, QColorSpace(QColorSpace::DisplayP3)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QImage flat(64, 64, QImage::Format_RGB32);
        flat.fill(stored);
        const QString file = path("flat.heic");
        if (!writeHeif(file, flat, heif_compression_HEVC, heif_orientation_normal, c.colours)) {
            QUORVEL_SKIP_OR_FAIL_ON_CI("libheif has no HEVC encoder here");
        }
        const ImageFileContents contents = readImageFile(file);
        ASSERT_FALSE(contents.failure) << contents.failure->reason.toStdString();
        const QColor expected = c.space.transformationToColorSpace(QColorSpace::SRgb).map(stored);
        expectNear(contents.image.pixelColor(32, 32), expected);
    }
}

TEST_F(ImageFileReaderTest, HundredMegapixelJpegOpensAtFullSize) {
    const QSize size(12000, 8334);
    // What the reader asks of the machine for editing it, 4 bytes a pixel four times over.
    const std::uint64_t needed = std::uint64_t{4} * 4 * static_cast<std::uint64_t>(size.width()) * size.height();
    if (const std::optional<std::uint64_t> available = availableMemory(); !available || *available < needed) {
        GTEST_SKIP() << "not enough memory free here for a 100-megapixel image";
    }
    const QString file = path("large.jpg");
    {
        QImage large(size, QImage::Format_RGB32);
        large.fill(QColor(30, 120, 200));
        QPainter(&large).fillRect(size.width() - 500, size.height() - 500, 500, 500, Qt::yellow);
        QImageWriter writer(file);
        writer.setQuality(10);
        ASSERT_TRUE(writer.write(large)) << writer.errorString().toStdString();
    }
    const int defaultLimit = QImageReader::allocationLimit();
    const ImageFileContents contents = readImageFile(file);
    ASSERT_FALSE(contents.failure) << contents.failure->reason.toStdString();
    EXPECT_EQ(contents.image.size(), size);
    expectNear(contents.image.pixelColor(100, 100), QColor(30, 120, 200), 12);
    expectNear(contents.image.pixelColor(size.width() - 100, size.height() - 100), Qt::yellow, 12);
    // The raised limit was for this image only.
    EXPECT_EQ(QImageReader::allocationLimit(), defaultLimit);
}

// The canvas shows the picture through a QPixmap; one that must convert the pixels does so on the main
// thread, which holds the program up for seconds on a large image. Read images share their pixels with it.
TEST_F(ImageFileReaderTest, ImagesArriveInAFormatTheScreenTakesAsItIs) {
    QImage translucent(64, 32, QImage::Format_ARGB32);
    translucent.fill(QColor(200, 100, 50, 128));
    QImage opaqueWithAlpha(64, 32, QImage::Format_ARGB32);
    opaqueWithAlpha.fill(QColor(200, 100, 50));
    QImage deep(64, 32, QImage::Format_RGBA64);
    deep.fill(QColor(200, 100, 50, 128));
    QImage grey(64, 32, QImage::Format_Grayscale8);
    grey.fill(QColor(90, 90, 90));
    struct Case {
        const char* name;
        QImage pixels;
        QImage::Format expected;
    };
    const Case cases[] = {
        {"translucent.png", translucent, QImage::Format_ARGB32_Premultiplied},
        {"opaque-with-alpha.png", opaqueWithAlpha, QImage::Format_RGB32},
        {"deep.png", deep, QImage::Format_ARGB32_Premultiplied},
        {"grey.png", grey, QImage::Format_RGB32},
        {"photo.jpg", opaqueWithAlpha, QImage::Format_RGB32},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(c.pixels.save(path(c.name)));
        const ImageFileContents contents = readImageFile(path(c.name));
        ASSERT_FALSE(contents.failure) << contents.failure->reason.toStdString();
        EXPECT_EQ(contents.image.format(), c.expected);
        expectNear(contents.image.pixelColor(10, 10), c.pixels.pixelColor(10, 10));
        EXPECT_EQ(QPixmap::fromImage(contents.image).toImage().constBits(), contents.image.constBits())
            << "the pixmap converted the pixels";
    }
}

// A read stopped while its decoder is under way ends before the decoder has taken the whole file:
// it is cut short, not merely left to finish and thrown away.
TEST_F(ImageFileReaderTest, AStoppedReadEndsBeforeItsDecoderHasReadTheWholeFile) {
    constexpr std::uint32_t side = 16000;
    if (const std::optional<std::uint64_t> available = availableMemory();
        !available || *available < std::uint64_t{4} * 4 * side * side) {
        GTEST_SKIP() << "not enough memory free here for a 256-megapixel image";
    }
    const QString file = path("large.png");
    ASSERT_TRUE(testing_support::writeTransparentPng(file.toStdString(), side, side));
    std::stop_source stop;
    std::atomic<double> fractionRead{0};
    std::future<ImageFileContents> reading =
        std::async(std::launch::async, [&] { return readImageFile(file, stop.get_token(), &fractionRead); });
    // A tenth of the file read: past the header, into the pixels.
    while (fractionRead.load() < 0.1 &&
           reading.wait_for(std::chrono::milliseconds(10)) == std::future_status::timeout) {
    }
    stop.request_stop();
    const ImageFileContents contents = reading.get();
    ASSERT_TRUE(contents.failure);
    EXPECT_EQ(contents.failure->kind, Kind::stopped);
    EXPECT_EQ(contents.failure->reason, QStringLiteral("Opening it was cancelled."));
    EXPECT_LT(fractionRead.load(), 1.0);
}

// Reads on another thread, so that a read waiting on the pipe fails the test instead of hanging it.
ImageFileContents readWithoutHanging(const QString& file, const QString& pipe) {
    std::future<ImageFileContents> reading = std::async(std::launch::async, [file] { return readImageFile(file); });
    if (reading.wait_for(std::chrono::minutes(1)) == std::future_status::timeout) {
        ADD_FAILURE() << file.toStdString() << ": the read waited for someone to write to the pipe";
        // A writer lets the waiting open() return.
        const int writer = ::open(QFile::encodeName(pipe).constData(), O_WRONLY | O_NONBLOCK);
        ImageFileContents contents = reading.get();
        ::close(writer);
        return contents;
    }
    return reading.get();
}

QByteArray encoded(const QImage& image) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// A PNG whose header claims `width` × `height` pixels and whose data is that of a 1 × 1 image: enough
// for a reader to tell the size, and no more.
QByteArray pngClaiming(quint32 width, quint32 height) {
    QImage dot(1, 1, QImage::Format_RGB32);
    dot.fill(Qt::white);
    QByteArray bytes = encoded(dot);
    // After the signature (8 bytes) come the header's length and type (8), width and height (8); its
    // checksum covers its type and its 13 bytes of data.
    qToBigEndian(width, bytes.data() + 16);
    qToBigEndian(height, bytes.data() + 20);
    qToBigEndian(static_cast<quint32>(crc32(0, reinterpret_cast<const Bytef*>(bytes.constData() + 12), 17)),
                 bytes.data() + 29);
    return bytes;
}

void writeFile(const QString& file, const QByteArray& bytes) {
    QFile out(file);
    ASSERT_TRUE(out.open(QIODevice::WriteOnly));
    out.write(bytes);
}

TEST_F(ImageFileReaderTest, FilesThatCannotBeOpenedSayWhy) {
    const QString pipe = path("pipe.png");
    ASSERT_EQ(mkfifo(QFile::encodeName(pipe).constData(), 0600), 0);
    ASSERT_TRUE(QDir(scratch.path()).mkdir("folder.jpg"));
    writeFile(path("notes.txt"), "not a picture\n");
    // A header claiming 1,000,000 × 1,000,000 pixels: 4 TB decoded.
    writeFile(path("huge.png"), pngClaiming(1'000'000, 1'000'000));
    QImage noise(64, 64, QImage::Format_RGB32);
    for (int y = 0; y < 64; ++y) {
        for (int x = 0; x < 64; ++x) {
            noise.setPixel(x, y, static_cast<QRgb>((x * 7919 + y * 104729) * 2654435761u));
        }
    }
    const QByteArray png = encoded(noise);
    writeFile(path("cut.png"), png.left(png.size() / 2));
    // A HEIF file-type box, then nothing a HEIF reader can use.
    writeFile(path("broken.heic"), QByteArray("\0\0\0\x18" "ftypheic\0\0\0\0mif1heic", 24) + QByteArray(200, '\x55'));

    const QLocale locale;
    const QString tooLarge = QStringLiteral("The image is %1 × %1 pixels. Editing it takes about %2 of memory")
                                 .arg(locale.toString(1'000'000),
                                      locale.formattedDataSize(16'000'000'000'000, 1, QLocale::DataSizeSIFormat));
    const QString undecodable = QStringLiteral("Its image data could not be decoded (");
    struct Case {
        const char* what;
        QString file;
        Kind kind;
        QString reasonStart;
    };
    const Case cases[] = {
        {"named pipe without a writer", pipe, Kind::notAFile, "It is a named pipe, not an image file."},
        {"folder", path("folder.jpg"), Kind::notAFile, "It is a folder, not an image file."},
        {"device", "/dev/null", Kind::notAFile, "It is a device, not an image file."},
        {"missing file", path("missing.png"), Kind::unreadable, "It could not be read: No such file or directory."},
        {"text", path("notes.txt"), Kind::notAnImage, "It is not an image, or not in a format Quorvel can read."},
        {"PNG cut in half", path("cut.png"), Kind::undecodable, undecodable},
        {"HEIF without images", path("broken.heic"), Kind::undecodable, undecodable},
        {"larger than memory", path("huge.png"), Kind::tooLarge, tooLarge},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const ImageFileContents contents = readWithoutHanging(c.file, pipe);
        EXPECT_TRUE(contents.image.isNull());
        ASSERT_TRUE(contents.failure);
        EXPECT_EQ(contents.failure->kind, c.kind);
        EXPECT_TRUE(contents.failure->reason.startsWith(c.reasonStart)) << contents.failure->reason.toStdString();
    }
}

}  // namespace
}  // namespace quorvel
