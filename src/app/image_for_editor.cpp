#include "app/image_for_editor.h"

#include <QFileInfo>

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

std::variant<ImageForEditor, ImageFileFailure> loadImageForEditor(const QString& path, std::stop_token stop,
                                                                  std::atomic<double>* fractionRead) {
    ImageFileContents contents = readImageFile(path, std::move(stop), fractionRead);
    if (contents.failure) {
        return *contents.failure;
    }
    const double scale = editorScale(contents.image.width(), storedPixelsPerInch(contents.image));
    return ImageForEditor{std::move(contents.image), scale, QFileInfo(path).completeBaseName()};
}

}  // namespace quorvel
