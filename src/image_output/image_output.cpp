/*
 * Turns a QImage into bytes for a file or the clipboard. data chooses JPEG, TIFF or PNG by MIME
 * name and records a resolution derived from the scale. The save functions hand the bytes to
 * writeFileAtomically and turn its failure into the user's words. copyToClipboard encodes PNG and
 * TIFF together, so an opaque picture is read only once for both.
 */
#include "image_output/image_output.h"

#include "image_output/atomic_file.h"
#include "image_output/png_encoder.h"
#include "image_output/tiff_encoder.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QMimeDatabase>
#include <QStandardPaths>

#include <cerrno>
#include <cmath>
#include <memory>

namespace quorvel::ImageOutput {
namespace {

// A scale of 2 gives 144 pixels per inch, while 0.5 still gives 72.
double pixelsPerInch(double scale) { return 72 * (scale > 1 ? scale : 1); }

// An inch is 0.0254 m, so 72 pixels per inch is 2834.6, rounded to 2835; 144 gives 5669.
int dotsPerMeter(double pixelsPerInch) { return static_cast<int>(std::lround(pixelsPerInch / 0.0254)); }

std::optional<QByteArray> encodeJpeg(const QImage& image, double resolution) {
    // JPEG has no alpha; the converted copy also takes the resolution.
    QImage prepared = image.convertToFormat(QImage::Format_RGB888);
    prepared.setDotsPerMeterX(dotsPerMeter(resolution));
    prepared.setDotsPerMeterY(dotsPerMeter(resolution));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(92);
    if (!writer.write(prepared)) {
        return std::nullopt;
    }
    return bytes;
}

// QFile::encodeName gives the path in the file system's encoding for the POSIX calls.
std::optional<FileWriteFailure> writeBytes(const QString& path, const QByteArray& bytes, ExistingFile existing) {
    return writeFileAtomically(QFile::encodeName(path).toStdString(),
                               std::string_view(bytes.constData(), static_cast<std::size_t>(bytes.size())), existing);
}

std::optional<QString> reasonOf(const std::optional<FileWriteFailure>& failure) {
    return failure ? std::optional(QString::fromStdString(failure->reason)) : std::nullopt;
}

QString notEncoded() { return QStringLiteral("The picture could not be encoded."); }

}  // namespace

std::optional<QByteArray> data(const QImage& image, QStringView type, double scale) {
    const double resolution = pixelsPerInch(scale);
    if (type == jpegType) {
        return encodeJpeg(image, resolution);
    }
    if (type == tiffType) {
        const auto rows = rgbaRows(image);
        return rows ? encodeTiff(*rows, resolution) : std::nullopt;
    }
    // Every type other than JPEG and TIFF ends up here. Only the PNG bytes are kept, not its rows.
    const auto png = encodePng(image, dotsPerMeter(resolution));
    return png ? std::optional<QByteArray>(png->bytes) : std::nullopt;
}

std::optional<QString> writeFile(const QString& path, const QByteArray& bytes) {
    return reasonOf(writeBytes(path, bytes, ExistingFile::replace));
}

SaveResult saveToFile(const QImage& image, double scale, const QString& path) {
    // Only the extension is read, since the file may not exist yet; "shot.jpg" gives image/jpeg.
    const QString type = QMimeDatabase().mimeTypeForFile(path, QMimeDatabase::MatchExtension).name();
    const auto bytes = data(image, type, scale);
    return {path, bytes ? writeFile(path, *bytes) : std::optional(notEncoded())};
}

SaveResult saveToDesktop(const QImage& image, double scale, const std::optional<QString>& name) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    const QString base = name.value_or(defaultFileName());
    const QDir folder(desktop);
    // The path is set before any check, so a failure still reports the file that was meant.
    SaveResult result{folder.filePath(base + QStringLiteral(".png")), std::nullopt};
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) {
        result.failure = QStringLiteral("There is no Desktop folder at %1.").arg(QDir::toNativeSeparators(desktop));
        return result;
    }
    const auto bytes = data(image, pngType, scale);
    if (!bytes) {
        result.failure = notEncoded();
        return result;
    }
    // A name taken between the look and the write is never replaced: the write moves on to the next one.
    for (int n = 2;; ++n) {
        if (!QFileInfo::exists(result.path)) {
            const auto failure = writeBytes(result.path, *bytes, ExistingFile::keep);
            if (!failure || failure->code != EEXIST) {
                result.failure = reasonOf(failure);
                return result;
            }
        }
        result.path = folder.filePath(QStringLiteral("%1 (%2).png").arg(base).arg(n));
    }
}

bool copyToClipboard(const QImage& image, double scale) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is cleared first, so when neither encoding succeeds it is left empty rather
    // than holding its old contents.
    clipboard->clear();
    const double resolution = pixelsPerInch(scale);
    auto mime = std::make_unique<QMimeData>();
    // Screenshots are opaque: the PNG encoder leaves the TIFF's RGB pixels on its way, so the picture is
    // read once for both. A picture with transparency gets its TIFF from the rows the encoder made.
    auto tiff = layOutTiff(image.width(), image.height(), 3, resolution);
    // The RGB copy goes straight into the TIFF's pixel area, starting at its first row and
    // stepping by its row length. Without a TIFF layout, the PNG is encoded alone.
    const auto png = encodePng(image, dotsPerMeter(resolution),
                               tiff ? std::optional<RgbCopy>({tiff->row(0), tiff->rowBytes}) : std::nullopt);
    if (png) {
        mime->setData(pngType.toString(), png->bytes);
    }
    std::optional<QByteArray> tiffBytes;
    // The TIFF filled during the PNG encode is complete only when the PNG stayed three-channel.
    // Once transparency was found, its rows are partial, so it is dropped.
    if (png && png->rows.channels == 3 && tiff) {
        tiffBytes = std::move(tiff->bytes);
    } else {
        tiff.reset();
        // Reusing the PNG's own RGBA rows avoids converting the image a second time.
        const auto rows = png ? std::optional<RgbaRows>(png->rows) : rgbaRows(image);
        tiffBytes = rows ? encodeTiff(*rows, resolution) : std::nullopt;
    }
    if (tiffBytes) {
        mime->setData(tiffType.toString(), *tiffBytes);
    }
    if (!png && !tiffBytes) {
        return false;
    }
    // setMimeData takes ownership, hence release.
    clipboard->setMimeData(mime.release());
    return true;
}

QString defaultFileName() {
    return QStringLiteral("Screenshot ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

}  // namespace quorvel::ImageOutput
