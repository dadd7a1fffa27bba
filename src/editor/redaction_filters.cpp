#include "editor/redaction_filters.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quorvel {
namespace {

constexpr int channels = 4;

// Where block `i` of `count` starts along a side of `length` pixels.
int blockEdge(int i, int count, int length) { return static_cast<int>(static_cast<long long>(i) * length / count); }

// Box widths whose three successive averages come closest to a Gaussian of `sigma`.
std::array<int, 3> boxRadii(double sigma) {
    constexpr int passes = 3;
    const double ideal = std::sqrt(12 * sigma * sigma / passes + 1);
    int lower = static_cast<int>(std::floor(ideal));
    if (lower % 2 == 0) {
        --lower;
    }
    const int upper = lower + 2;
    const double lowerCount =
        (12 * sigma * sigma - passes * lower * lower - 4 * passes * lower - 3 * passes) / (-4.0 * lower - 4);
    const int m = static_cast<int>(std::lround(lowerCount));
    std::array<int, 3> radii{};
    for (int i = 0; i < passes; ++i) {
        radii[static_cast<std::size_t>(i)] = ((i < m ? lower : upper) - 1) / 2;
    }
    return radii;
}

// One running average of radius `r` over `count` samples `step` pixels apart, from `source` into `target`.
// Sums are integers; dividing is a multiplication by a 24-bit reciprocal.
void averageLine(const std::uint8_t* source, std::uint8_t* target, int count, std::ptrdiff_t step, int r) {
    const std::uint64_t reciprocal = ((std::uint64_t{1} << 24) + static_cast<std::uint64_t>(r)) / (2 * r + 1);
    const auto at = [&](int i) { return source + std::clamp(i, 0, count - 1) * step; };
    std::array<std::uint32_t, channels> sum{};
    for (int i = -r; i <= r; ++i) {
        for (int c = 0; c < channels; ++c) {
            sum[static_cast<std::size_t>(c)] += at(i)[c];
        }
    }
    for (int i = 0; i < count; ++i) {
        std::uint8_t* out = target + i * step;
        const std::uint8_t* entering = at(i + r + 1);
        const std::uint8_t* leaving = at(i - r);
        for (int c = 0; c < channels; ++c) {
            auto& s = sum[static_cast<std::size_t>(c)];
            out[c] = static_cast<std::uint8_t>((s * reciprocal + (std::uint64_t{1} << 23)) >> 24);
            s += entering[c];
            s -= leaving[c];
        }
    }
}

}  // namespace

int pixelateBlockSize(int shorterSide) { return std::max(10, static_cast<int>(std::lround(shorterSide / 12.0))); }

double blurRadius(double scale) { return 12 * std::max(1.0, scale); }

void pixelate(PixelRows pixels, int block) {
    const int columns = std::max(1, pixels.width / std::max(1, block));
    const int rows = std::max(1, pixels.height / std::max(1, block));
    for (int by = 0; by < rows; ++by) {
        const int top = blockEdge(by, rows, pixels.height);
        const int bottom = blockEdge(by + 1, rows, pixels.height);
        for (int bx = 0; bx < columns; ++bx) {
            const int left = blockEdge(bx, columns, pixels.width);
            const int right = blockEdge(bx + 1, columns, pixels.width);
            std::array<std::uint64_t, channels> sum{};
            for (int y = top; y < bottom; ++y) {
                const std::uint8_t* row = pixels.data + y * pixels.stride;
                for (int x = left; x < right; ++x) {
                    for (int c = 0; c < channels; ++c) {
                        sum[static_cast<std::size_t>(c)] += row[x * channels + c];
                    }
                }
            }
            const auto count = static_cast<std::uint64_t>((bottom - top) * (right - left));
            std::array<std::uint8_t, channels> average{};
            for (int c = 0; c < channels; ++c) {
                average[static_cast<std::size_t>(c)] =
                    static_cast<std::uint8_t>((sum[static_cast<std::size_t>(c)] + count / 2) / count);
            }
            for (int y = top; y < bottom; ++y) {
                std::uint8_t* row = pixels.data + y * pixels.stride;
                for (int x = left; x < right; ++x) {
                    std::copy(average.begin(), average.end(), row + x * channels);
                }
            }
        }
    }
}

void gaussianBlur(PixelRows pixels, double sigma) {
    if (pixels.width <= 0 || pixels.height <= 0 || sigma <= 0) {
        return;
    }
    const auto rowBytes = static_cast<std::size_t>(pixels.width) * channels;
    std::vector<std::uint8_t> copy(rowBytes * static_cast<std::size_t>(pixels.height));
    std::vector<std::uint32_t> sums(rowBytes);
    const auto copied = [&](int y) { return copy.data() + static_cast<std::size_t>(std::clamp(y, 0, pixels.height - 1)) * rowBytes; };
    for (const int r : boxRadii(sigma)) {
        if (r <= 0) {
            continue;
        }
        // Along the rows, each row through a copy of itself.
        for (int y = 0; y < pixels.height; ++y) {
            std::uint8_t* row = pixels.data + y * pixels.stride;
            std::copy(row, row + rowBytes, copy.begin());
            averageLine(copy.data(), row, pixels.width, channels, r);
        }
        // Down the columns, all columns at once so that memory is read row by row.
        for (int y = 0; y < pixels.height; ++y) {
            const std::uint8_t* row = pixels.data + y * pixels.stride;
            std::copy(row, row + rowBytes, copy.begin() + static_cast<std::ptrdiff_t>(y * rowBytes));
        }
        const std::uint64_t reciprocal = ((std::uint64_t{1} << 24) + static_cast<std::uint64_t>(r)) / (2 * r + 1);
        std::fill(sums.begin(), sums.end(), 0);
        for (int i = -r; i <= r; ++i) {
            const std::uint8_t* row = copied(i);
            for (std::size_t k = 0; k < rowBytes; ++k) {
                sums[k] += row[k];
            }
        }
        for (int y = 0; y < pixels.height; ++y) {
            std::uint8_t* out = pixels.data + y * pixels.stride;
            const std::uint8_t* entering = copied(y + r + 1);
            const std::uint8_t* leaving = copied(y - r);
            for (std::size_t k = 0; k < rowBytes; ++k) {
                out[k] = static_cast<std::uint8_t>((sums[k] * reciprocal + (std::uint64_t{1} << 23)) >> 24);
                sums[k] += entering[k];
                sums[k] -= leaving[k];
            }
        }
    }
}

}  // namespace quorvel
