/*
 * Turns the results of a KWin capture into a checked pixel layout, wraps the bytes read for it in
 * a QImage without copying them, and sorts capture errors into refusals and one-off failures. The
 * layout checks guarantee rows long enough for the width, 32-bit-aligned rows, and a total size
 * that fits in an int.
 */
#include "platform/kwin/kwin_raw_picture.h"

#include <QStringList>

#include <limits>

namespace quorvel::KwinRawPicture {
namespace {

// A count from the results, which KWin sends as unsigned 32-bit integers.
std::optional<int> countOf(const QVariantMap& results, const char* key) {
    bool ok = false;
    const uint value = results.value(QLatin1String(key)).toUInt(&ok);
    // Missing or non-numeric values, zero, and anything above INT_MAX are all rejected, so width,
    // height and stride are positive ints.
    if (!ok || value == 0 || value > uint(std::numeric_limits<int>::max())) {
        return std::nullopt;
    }
    return int(value);
}

}  // namespace

std::optional<Layout> layoutFrom(const QVariantMap& results) {
    if (results.value(QStringLiteral("type")).toString() != QLatin1String("raw")) {
        return std::nullopt;
    }
    const std::optional<int> width = countOf(results, "width");
    const std::optional<int> height = countOf(results, "height");
    const std::optional<int> stride = countOf(results, "stride");
    bool ok = false;
    // The number is taken directly as a QImage::Format value; 0 (Format_Invalid) and anything past
    // the last known format are rejected.
    const uint format = results.value(QStringLiteral("format")).toUInt(&ok);
    if (!width || !height || !stride || !ok || format == QImage::Format_Invalid || format >= QImage::NImageFormats) {
        return std::nullopt;
    }
    const Layout layout{*width, *height, *stride, QImage::Format(format)};
    // Rounds up to whole bytes: width 10 in a 1-bit format needs (10 + 7) / 8 = 2 bytes, while
    // width 1920 at 32 bits needs 7680.
    const qsizetype rowBytes = (qsizetype{*width} * QImage::toPixelFormat(layout.format).bitsPerPixel() + 7) / 8;
    // QImage wants every row to start on a 32-bit boundary.
    if (*stride < rowBytes || *stride % 4 != 0 || layout.byteCount() > std::numeric_limits<int>::max()) {
        return std::nullopt;
    }
    return layout;
}

QImage pictureOver(QByteArray bytes, const Layout& layout) {
    // The bytes move onto the heap, and the QImage's cleanup function deletes them when the last
    // image sharing that data is gone.
    auto* kept = new QByteArray(std::move(bytes));
    return QImage(reinterpret_cast<const uchar*>(kept->constData()), layout.width, layout.height, layout.stride,
                  layout.format, [](void* held) { delete static_cast<QByteArray*>(held); }, kept);
}

bool meansNotForUs(const QString& errorName) {
    static const QStringList names{
        QStringLiteral("org.kde.KWin.ScreenShot2.Error.NoAuthorized"),
        QStringLiteral("org.freedesktop.DBus.Error.AccessDenied"),
        QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownInterface"),
        QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod"),
        QStringLiteral("org.freedesktop.DBus.Error.NotSupported"),
    };
    // Only exact names count; any other error is a failure of the one capture.
    return names.contains(errorName);
}

}  // namespace quorvel::KwinRawPicture
