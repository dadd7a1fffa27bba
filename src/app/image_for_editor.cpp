#include "app/image_for_editor.h"

#include <QFileInfo>
#include <QImageReader>

#include <cmath>

namespace quorvel {
namespace {

constexpr double metresPerInch = 0.0254;

// Readers leave the resolution of a new image alone when the file stores none, so an image that still
// carries that default is taken to have none. A file storing exactly the default reads the same way.
std::optional<double> storedPixelsPerInch(const QImage& image) {
    const QImage fresh(1, 1, QImage::Format_ARGB32);
    if (image.dotsPerMeterX() <= 0 || image.dotsPerMeterX() == fresh.dotsPerMeterX()) {
        return std::nullopt;
    }
    // Files store dots per metre; whole dots per inch are what was meant.
    return std::round(image.dotsPerMeterX() * metresPerInch);
}

}  // namespace

double editorScale(int pixelWidth, std::optional<double> pixelsPerInch) {
    double points = pixelsPerInch && *pixelsPerInch > 0 ? pixelWidth * 72.0 / *pixelsPerInch : pixelWidth;
    if (points <= 1.0) {
        points = 1.0;
    }
    return pixelWidth / points;
}

std::optional<ImageForEditor> loadImageForEditor(const QString& path) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    QImage image = reader.read();
    if (image.isNull()) {
        return std::nullopt;
    }
    const double scale = editorScale(image.width(), storedPixelsPerInch(image));
    return ImageForEditor{std::move(image), scale, QFileInfo(path).completeBaseName()};
}

}  // namespace quorvel
