#pragma once

namespace quorvel {

struct Rgb {
    int red = 0;
    int green = 0;
    int blue = 0;

    bool operator==(const Rgb&) const = default;
};

// How far apart two colours are in relative luminance, from 1 (the same) to 21 (black and white).
double contrastRatio(const Rgb& one, const Rgb& other);

// What a focus ring needs against its background to be seen at a glance.
inline constexpr double focusRingContrast = 3.0;

// The theme's highlight colour where it stands out from the background; otherwise that colour
// mixed towards white (on dark backgrounds) or black (on light ones), only as far as it takes.
Rgb focusRingColour(const Rgb& highlight, const Rgb& background);

}  // namespace quorvel
