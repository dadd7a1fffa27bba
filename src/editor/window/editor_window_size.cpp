/*
 * Sizes the editor window for an image: pixels become points by dividing by the scale, then a zoom
 * fits them into the screen.
 */
#include "editor/window/editor_window_size.h"

#include <algorithm>

namespace quorvel {

EditorWindowSize editorWindowSize(FrameSize imagePixels, double scale, std::optional<FrameSize> visibleFrame) {
    const double s = std::max(1.0, scale);
    const FrameSize image{imagePixels.width / s, imagePixels.height / s};
    const FrameSize visible = visibleFrame.value_or(FrameSize{1440, 900});
    const double fit =
        std::min((visible.height * 0.85 - editorToolbarHeight) / image.height, visible.width * 0.85 / image.width);
    const double zoom = std::min(fit, 1.0);
    const double width = std::max(editorMinimumContentWidth, fit < 1 ? image.width * fit : image.width);
    // A 2880 × 1800 image at scale 2 on the default frame gives fit 717/900 ≈ 0.797, content 1147
    // × 765 and magnification ≈ 0.398.
    return {fit, zoom, {width, image.height * zoom + editorToolbarHeight}, zoom / s};
}

}  // namespace quorvel
