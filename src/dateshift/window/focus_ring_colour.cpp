/*
 * Uses the sRGB relative-luminance and contrast-ratio formulas to pick a focus-ring colour. The
 * highlight is stepped towards white or black until it reaches the required contrast against the
 * background.
 */
#include "dateshift/window/focus_ring_colour.h"

#include <cmath>

namespace quorvel {
namespace {

double linear(int channel) {
    const double value = channel / 255.0;
    return value <= 0.04045 ? value / 12.92 : std::pow((value + 0.055) / 1.055, 2.4);
}

double luminance(const Rgb& colour) {
    return 0.2126 * linear(colour.red) + 0.7152 * linear(colour.green) + 0.0722 * linear(colour.blue);
}

int mixed(int from, int to, double share) { return static_cast<int>(std::lround(from + (to - from) * share)); }

}  // namespace

double contrastRatio(const Rgb& one, const Rgb& other) {
    const double a = luminance(one), b = luminance(other);
    // The 0.05 keeps black from dividing by zero: white against black gives 1.05 / 0.05 = 21.
    return (std::max(a, b) + 0.05) / (std::min(a, b) + 0.05);
}

Rgb focusRingColour(const Rgb& highlight, const Rgb& background) {
    constexpr Rgb white{255, 255, 255}, black{};
    // The >= means white wins a tie.
    const Rgb& towards = contrastRatio(white, background) >= contrastRatio(black, background) ? white : black;
    constexpr int steps = 20;
    // The share runs 0, 0.05, … 0.95, so step 0 returns the highlight unchanged when it already
    // meets the contrast. If none of the twenty mixes does, the pure extreme is returned.
    for (int step = 0; step < steps; ++step) {
        const double share = static_cast<double>(step) / steps;
        const Rgb colour{mixed(highlight.red, towards.red, share), mixed(highlight.green, towards.green, share),
                         mixed(highlight.blue, towards.blue, share)};
        if (contrastRatio(colour, background) >= focusRingContrast) return colour;
    }
    return towards;
}

}  // namespace quorvel
