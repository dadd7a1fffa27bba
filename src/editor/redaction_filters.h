#pragma once

#include <cstddef>
#include <cstdint>

namespace quorvel {

// Rows of 4-byte premultiplied RGBA pixels; `stride` bytes from one row to the next.
struct PixelRows {
    std::uint8_t* data;
    int width;
    int height;
    std::ptrdiff_t stride;
};

// The side of a pixelate block for a box whose shorter side is `shorterSide` pixels: about a twelfth
// of it, never below 10 pixels, so that no letter survives inside one block.
int pixelateBlockSize(int shorterSide);

// The blur's standard deviation in image pixels, at `scale` pixels per point.
double blurRadius(double scale);

// Replaces every block by its average. The blocks tile the rows evenly from the top-left: each is at
// least `block` pixels wide and high (unless the whole area is smaller), none is a thin sliver.
void pixelate(PixelRows pixels, int block);

// A Gaussian blur of standard deviation `sigma`, as three running box averages along each axis; pixels
// beyond the edges repeat the edge.
void gaussianBlur(PixelRows pixels, double sigma);

}  // namespace quorvel
