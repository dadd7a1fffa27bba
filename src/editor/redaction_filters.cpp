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

// A running average of radius `r` down the columns of `rows` rows of `rowBytes` bytes each (every
// byte on its own), through a copy of them in `copy`; rows beyond the ends repeat the end rows.
void averageDown(std::uint8_t* data, std::size_t rowBytes, int rows, std::ptrdiff_t stride, int r,
                 std::vector<std::uint8_t>& copy, std::vector<float>& sums) {
    for (int y = 0; y < rows; ++y) {
        std::copy(data + y * stride, data + y * stride + static_cast<std::ptrdiff_t>(rowBytes),
                  copy.begin() + static_cast<std::ptrdiff_t>(static_cast<std::size_t>(y) * rowBytes));
    }
    const auto copied = [&](int y) {
        return copy.data() + static_cast<std::size_t>(std::clamp(y, 0, rows - 1)) * rowBytes;
    };
    const float scale = 1.0f / static_cast<float>(2 * r + 1);
    float* __restrict sum = sums.data();
    std::fill(sums.begin(), sums.begin() + static_cast<std::ptrdiff_t>(rowBytes), 0.0f);
    for (int i = -r; i <= r; ++i) {
        const std::uint8_t* __restrict row = copied(i);
        for (std::size_t k = 0; k < rowBytes; ++k) {
            sum[k] += row[k];
        }
    }
    for (int y = 0; y < rows; ++y) {
        std::uint8_t* __restrict out = data + y * stride;
        const std::uint8_t* __restrict entering = copied(y + r + 1);
        const std::uint8_t* __restrict leaving = copied(y - r);
        for (std::size_t k = 0; k < rowBytes; ++k) {
            out[k] = static_cast<std::uint8_t>(sum[k] * scale + 0.5f);
            sum[k] += static_cast<float>(entering[k]) - static_cast<float>(leaving[k]);
        }
    }
}

// Pixels (4 bytes each) of `from`, `width` × `height`, into `to` with rows and columns swapped.
void transpose(const std::uint8_t* from, std::ptrdiff_t fromStride, int width, int height, std::uint8_t* to,
               std::ptrdiff_t toStride) {
    constexpr int tile = 32;  // kept small so that both sides stay in the cache
    for (int y0 = 0; y0 < height; y0 += tile) {
        for (int x0 = 0; x0 < width; x0 += tile) {
            for (int y = y0; y < std::min(y0 + tile, height); ++y) {
                for (int x = x0; x < std::min(x0 + tile, width); ++x) {
                    std::copy_n(from + y * fromStride + x * channels, channels, to + x * toStride + y * channels);
                }
            }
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

// Both axes run down columns, the second through a transposed copy: summing whole rows at a time is
// what a processor does fastest. Box averages along one axis and along the other commute.
void gaussianBlur(PixelRows pixels, double sigma) {
    if (pixels.width <= 0 || pixels.height <= 0 || sigma <= 0) {
        return;
    }
    const std::array<int, 3> radii = boxRadii(sigma);
    const std::size_t longest = static_cast<std::size_t>(std::max(pixels.width, pixels.height)) * channels;
    std::vector<std::uint8_t> copy(longest * static_cast<std::size_t>(std::min(pixels.width, pixels.height)) +
                                   longest);
    std::vector<float> sums(longest);
    const auto down = [&](std::uint8_t* data, int width, int height, std::ptrdiff_t stride) {
        for (const int r : radii) {
            if (r > 0) {
                averageDown(data, static_cast<std::size_t>(width) * channels, height, stride, r, copy, sums);
            }
        }
    };
    down(pixels.data, pixels.width, pixels.height, pixels.stride);
    const std::ptrdiff_t transposedStride = std::ptrdiff_t{pixels.height} * channels;
    std::vector<std::uint8_t> transposed(static_cast<std::size_t>(transposedStride) * static_cast<std::size_t>(pixels.width));
    transpose(pixels.data, pixels.stride, pixels.width, pixels.height, transposed.data(), transposedStride);
    down(transposed.data(), pixels.height, pixels.width, transposedStride);
    transpose(transposed.data(), transposedStride, pixels.height, pixels.width, pixels.data, pixels.stride);
}

}  // namespace quorvel
