#pragma once

#include <QImage>

#include <optional>

namespace quorvel::SampleImage {

// A synthetic stand-in for the screen: a dark blue-violet gradient with a light card at the upper
// left, a dark card at the right and a blue bar along the bottom. RGBA with premultiplied alpha; none
// when no bitmap of that size can be made.
std::optional<QImage> make(int width, int height);

}  // namespace quorvel::SampleImage
