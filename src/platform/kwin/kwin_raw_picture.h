#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QVariantMap>

#include <optional>

namespace quorvel::KwinRawPicture {

// How KWin lays out the pixels it writes into the pipe, as its answer to a capture describes them.
struct Layout {
    int width = 0;
    int height = 0;
    int stride = 0;
    QImage::Format format = QImage::Format_Invalid;

    qsizetype byteCount() const { return qsizetype{stride} * height; }
};

// The layout from KWin's results: "type" "raw" with "width", "height", "stride" and "format" (a
// QImage::Format value). None for any other type, a size of nothing, an unknown format, or rows too
// short for the width.
std::optional<Layout> layoutFrom(const QVariantMap& results);

// The picture over `bytes`, which it keeps, without copying them; `bytes` holds layout.byteCount().
QImage pictureOver(QByteArray bytes, const Layout& layout);

// Whether an error KWin answered a capture with means it will not serve us at all (the interface is
// restricted to programs whose desktop entry lists it, or there is no such service), rather than
// that this one capture failed.
bool meansNotForUs(const QString& errorName);

}  // namespace quorvel::KwinRawPicture
