#include "editor/image_file_reader.h"

#include "editor/available_memory.h"
#include "editor/heif_image_reader.h"
#include "editor/stoppable_file_device.h"

#include <QColorSpace>
#include <QFile>
#include <QImageReader>
#include <QLocale>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdint>
#include <cstring>
#include <mutex>

namespace quorvel {
namespace {

using Kind = ImageFileFailure::Kind;

// Copying a 100-megapixel photo to the clipboard peaks near four times its decoded size: the image,
// its copy flattened with the annotations, and the encoded file.
constexpr std::uint64_t copiesWhileEditing = 4;
constexpr std::uint64_t mebibyte = std::uint64_t{1} << 20;

ImageFileContents failed(Kind kind, QString reason) { return {{}, ImageFileFailure{kind, std::move(reason)}}; }

QString kindOfNonFile(mode_t mode) {
    if (S_ISDIR(mode)) {
        return QStringLiteral("It is a folder, not an image file.");
    }
    if (S_ISFIFO(mode)) {
        return QStringLiteral("It is a named pipe, not an image file.");
    }
    if (S_ISSOCK(mode)) {
        return QStringLiteral("It is a socket, not an image file.");
    }
    return QStringLiteral("It is a device, not an image file.");
}

// Qt's readers refuse images above a fixed size (128 MB by default) to guard against damaged files. The
// limit is the process's: while reads run it is the largest any of them needs, and it returns to what it
// was when the last one ends.
class RaisedAllocationLimit {
public:
    explicit RaisedAllocationLimit(int megabytes) {
        const std::scoped_lock lock(mutex);
        if (readers++ == 0) {
            before = QImageReader::allocationLimit();
        }
        if (before != 0 && megabytes > QImageReader::allocationLimit()) {
            QImageReader::setAllocationLimit(megabytes);
        }
    }
    ~RaisedAllocationLimit() {
        const std::scoped_lock lock(mutex);
        if (--readers == 0) {
            QImageReader::setAllocationLimit(before);
        }
    }
    RaisedAllocationLimit(const RaisedAllocationLimit&) = delete;
    RaisedAllocationLimit& operator=(const RaisedAllocationLimit&) = delete;

private:
    static inline std::mutex mutex;
    static inline int readers = 0;
    static inline int before = 0;
};

// What may be decoded for an image of `size`: a refusal when the machine cannot hold it while it is
// edited, else the allocation limit in megabytes to read it with (0 to keep Qt's own).
struct MemoryDecision {
    std::optional<ImageFileFailure> refusal;
    int allocationLimit = 0;
};

MemoryDecision decideMemory(QSize size, int bytesPerPixel) {
    const std::optional<std::uint64_t> available = availableMemory();
    if (!size.isValid() || !available) {
        return {};
    }
    const std::uint64_t decoded = static_cast<std::uint64_t>(size.width()) * static_cast<std::uint64_t>(size.height()) *
                                  static_cast<std::uint64_t>(bytesPerPixel);
    const std::uint64_t needed = decoded * copiesWhileEditing;
    if (needed > *available) {
        const QLocale locale;
        return {ImageFileFailure{
            Kind::tooLarge,
            QStringLiteral("The image is %1 × %2 pixels. Editing it takes about %3 of memory, and %4 is available.")
                .arg(locale.toString(size.width()), locale.toString(size.height()),
                     locale.formattedDataSize(static_cast<qint64>(needed), 1, QLocale::DataSizeSIFormat),
                     locale.formattedDataSize(static_cast<qint64>(*available), 1, QLocale::DataSizeSIFormat))}};
    }
    return {std::nullopt,
            static_cast<int>(std::min<std::uint64_t>(*available / copiesWhileEditing / mebibyte, INT_MAX))};
}

// The editor shows and exports pixels as sRGB, as the screen takes them.
QImage inSRgb(QImage image) {
    if (image.colorSpace().isValid() && image.colorSpace() != QColorSpace(QColorSpace::SRgb)) {
        image.convertToColorSpace(QColorSpace::SRgb);
    }
    return image;
}

// The canvas shows its picture through a QPixmap, which takes these two formats as they are and shares
// their pixels. Any other it converts on the main thread, which holds the whole program up for seconds
// on a large image; here the reading thread does it. Nothing is lost that saving keeps: the canvas
// exports premultiplied 8-bit pixels.
QImage inScreenFormat(QImage image) {
    if (!image.hasAlphaChannel()) {
        image.convertTo(QImage::Format_RGB32);
        return image;
    }
    image.convertTo(QImage::Format_ARGB32_Premultiplied);
    for (int y = 0; y < image.height(); ++y) {
        const auto* row = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        if (!std::all_of(row, row + image.width(), [](QRgb pixel) { return qAlpha(pixel) == 255; })) {
            return image;
        }
    }
    // Opaque premultiplied pixels are those of RGB32 already.
    image.reinterpretAsFormat(QImage::Format_RGB32);
    return image;
}

ImageFileContents stopped() { return failed(Kind::stopped, QStringLiteral("Opening it was cancelled.")); }

// Either reader: QImageReader or HeifImageReader.
template <class Reader>
ImageFileContents decode(Reader& reader, int bytesPerPixel, const std::stop_token& stop) {
    const MemoryDecision memory = decideMemory(reader.size(), bytesPerPixel);
    if (memory.refusal) {
        return {{}, memory.refusal};
    }
    const RaisedAllocationLimit limit(memory.allocationLimit);
    QImage image = reader.read();
    if (stop.stop_requested()) {
        return stopped();
    }
    if (image.isNull()) {
        return failed(Kind::undecodable,
                      QStringLiteral("Its image data could not be decoded (%1): the file may be damaged or incomplete.")
                          .arg(reader.errorString()));
    }
    image = inSRgb(std::move(image));
    if (stop.stop_requested()) {
        return stopped();
    }
    return {inScreenFormat(std::move(image)), std::nullopt};
}

// Images are drawn from 32-bit pixels at least, whatever the file stores.
int bytesPerPixelDecoded(QImage::Format format) {
    return format == QImage::Format_Invalid
               ? 4
               : std::max(4, static_cast<int>(QImage::toPixelFormat(format).bitsPerPixel() / 8));
}

ImageFileContents unreadable(const QString& why) {
    return failed(Kind::unreadable, QStringLiteral("It could not be read: %1.").arg(why));
}

QString lastSystemError() { return QString::fromLocal8Bit(std::strerror(errno)); }

}  // namespace

ImageFileContents readImageFile(const QString& path, std::stop_token stop, std::atomic<double>* fractionRead) {
    // Without O_NONBLOCK, opening a named pipe waits for a writer; a regular file reads the same either way.
    const int descriptor = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (descriptor < 0) {
        return unreadable(lastSystemError());
    }
    QFile file;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return unreadable(file.errorString());
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0) {
        return unreadable(lastSystemError());
    }
    if (!S_ISREG(status.st_mode)) {
        return failed(Kind::notAFile, kindOfNonFile(status.st_mode));
    }
    StoppableFileDevice device(file, stop, fractionRead);
    QImageReader reader(&device);
    reader.setAutoTransform(true);
    if (reader.canRead()) {
        return decode(reader, bytesPerPixelDecoded(reader.imageFormat()), stop);
    }
    if (HeifImageReader::canRead(device)) {
        HeifImageReader heif(device);
        return decode(heif, 4, stop);
    }
    if (stop.stop_requested()) {
        return stopped();
    }
    return failed(Kind::notAnImage, QStringLiteral("It is not an image, or not in a format Quorvel can read."));
}

}  // namespace quorvel
