/*
 * Encodes captures as PNG, TIFF or JPEG, with a resolution taken from the capture's scale, and
 * writes them to the desktop or the clipboard. data picks the encoder by type: JPEG and PNG encode
 * the QImage directly, while TIFF first goes through rgbaRows and encodeRows. copyToClipboard
 * prepares the rows once and encodes both PNG and TIFF from them. saveToDesktop always writes PNG,
 * under a name that does not collide with an existing file.
 */
#include "capture/image_output.h"

#include "capture/png_encoder.h"
#include "capture/tiff_encoder.h"

#include <QBuffer>
#include <QClipboard>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImageWriter>
#include <QMimeData>
#include <QStandardPaths>

#include <cmath>
#include <memory>

namespace quorvel::ImageOutput {
namespace {

// 72 pixels per inch for each point of scale, with any scale of 1 or below counted as 1; scale 2
// gives 144.
double pixelsPerInch(double scale) { return 72 * (scale > 1 ? scale : 1); }

// 144 ppi / 0.0254 = 5669.29, rounded to 5669; 72 ppi gives 2835.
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
    // A failed write gives no bytes rather than a partial buffer.
    if (!writer.write(prepared)) {
        return std::nullopt;
    }
    return bytes;
}

// PNG and TIFF share the preparation of the rows, which copying both to the clipboard does once.
std::optional<QByteArray> encodeRows(const RgbaRows& rows, QStringView type, double scale) {
    const double resolution = pixelsPerInch(scale);
    if (type == tiffType) {
        return encodeTiff(rows, resolution);
    }
    return encodePng(rows, dotsPerMeter(resolution));
}

}  // namespace

std::optional<QByteArray> data(const QImage& image, QStringView type, double scale) {
    if (type == jpegType) {
        return encodeJpeg(image, pixelsPerInch(scale));
    }
    // Any type other than JPEG or TIFF is encoded as PNG.
    if (type != tiffType) {
        return encodePng(image, dotsPerMeter(pixelsPerInch(scale)));
    }
    const auto rows = rgbaRows(image);
    if (!rows) {
        return std::nullopt;
    }
    return encodeRows(*rows, type, scale);
}

std::optional<QString> saveToDesktop(const QImage& image, double scale, const std::optional<QString>& name) {
    const QString desktop = QStandardPaths::writableLocation(QStandardPaths::DesktopLocation);
    // Without an existing desktop folder, nothing is written.
    if (desktop.isEmpty() || !QFileInfo(desktop).isDir()) {
        return std::nullopt;
    }
    const auto bytes = data(image, pngType, scale);
    if (!bytes) {
        return std::nullopt;
    }
    // Without a name, the timestamped default is used.
    const QString base = name.value_or(defaultFileName());
    const QDir folder(desktop);
    QString path = folder.filePath(base + QStringLiteral(".png"));
    // If "X.png" exists, the loop tries "X (2).png", then "X (3).png", and so on, until a free
    // name is found.
    for (int n = 2; QFileInfo::exists(path); ++n) {
        path = folder.filePath(QStringLiteral("%1 (%2).png").arg(base).arg(n));
    }
    QFile file(path);
    // A failed open or a short write returns no path.
    if (!file.open(QIODevice::WriteOnly) || file.write(*bytes) != bytes->size()) {
        return std::nullopt;
    }
    return path;
}

bool copyToClipboard(const QImage& image, double scale) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    // The clipboard is cleared first, so it is left empty when no format encodes.
    clipboard->clear();
    const auto rows = rgbaRows(image);
    if (!rows) {
        return false;
    }
    auto mime = std::make_unique<QMimeData>();
    bool stored = false;
    // Each format is encoded on its own, and the clipboard gets whichever succeeded.
    for (const QStringView type : {pngType, tiffType}) {
        if (const auto bytes = encodeRows(*rows, type, scale)) {
            mime->setData(type.toString(), *bytes);
            stored = true;
        }
    }
    if (stored) {
        // Ownership passes to the clipboard only when something was stored; otherwise the
        // unique_ptr frees the unused data.
        clipboard->setMimeData(mime.release());
    }
    return stored;
}

QString defaultFileName() {
    // Uses local time to the second.
    return QStringLiteral("Screenshot ") + QDateTime::currentDateTime().toString(QStringLiteral("yyyy-MM-dd 'at' HH.mm.ss"));
}

}  // namespace quorvel::ImageOutput
