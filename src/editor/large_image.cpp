#include "editor/large_image.h"

#include <sys/mman.h>

#include <cstdlib>

namespace quorvel {
namespace {

constexpr std::size_t hugePage = std::size_t{1} << 21;
// Below this the pages saved are not worth a separate allocation.
constexpr std::size_t smallestLarge = 4 * hugePage;

}  // namespace

QImage newLargeImage(QSize size, QImage::Format format) {
    if (size.isEmpty()) {
        return {};
    }
    const std::size_t bitsPerPixel = QImage::toPixelFormat(format).bitsPerPixel();
    // Rows are 32-bit aligned, as QImage requires.
    const std::size_t bytesPerLine = (static_cast<std::size_t>(size.width()) * bitsPerPixel + 31) / 32 * 4;
    const std::size_t bytes = bytesPerLine * static_cast<std::size_t>(size.height());
    if (bytes < smallestLarge) {
        return QImage(size, format);
    }
    void* pixels = std::aligned_alloc(hugePage, (bytes + hugePage - 1) / hugePage * hugePage);
    if (pixels == nullptr) {
        return {};
    }
    madvise(pixels, bytes, MADV_HUGEPAGE);  // a hint: without it the image still works
    return QImage(static_cast<uchar*>(pixels), size.width(), size.height(), static_cast<qsizetype>(bytesPerLine), format,
                  [](void* memory) { std::free(memory); }, pixels);
}

}  // namespace quorvel
