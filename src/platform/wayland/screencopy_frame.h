#pragma once

#include <QImage>

#include <optional>

struct wl_output;

namespace quorvel {

class WaylandOutputs;

// One frame of `output` at its own device pixels through wlr-screencopy, the pointer left out. The image
// lives in the shared memory the compositor wrote it to; none when the compositor refused or offered
// no pixel format a QImage can hold.
std::optional<QImage> copyOutputFrame(WaylandOutputs& connection, wl_output* output);

}  // namespace quorvel
