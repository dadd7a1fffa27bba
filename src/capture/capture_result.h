#pragma once

#include "geometry/geometry.h"

#include <QImage>

namespace quorvel {

// One finished capture.
struct CaptureResult {
    // The selected pixels.
    QImage image;
    // Pixels per point of the crop.
    double scale = 1;
    // The selection in global coordinates (points, origin at the bottom-left of the primary display).
    Rect globalRect;
};

}  // namespace quorvel
