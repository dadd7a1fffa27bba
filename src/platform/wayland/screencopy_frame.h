#pragma once

#include "platform/wayland/screencopy_buffers.h"

#include <QImage>

#include <optional>

struct wl_output;

namespace quorvel {

class WaylandOutputs;

// One frame of `output` at its own device pixels through wlr-screencopy, the pointer left out. The image
// lives in the shared memory, one of `buffers`, that the compositor wrote it to; none when the compositor
// refused or offered no pixel format a QImage can hold.
std::optional<QImage> copyOutputFrame(WaylandOutputs& connection, ScreencopyBuffers& buffers, wl_output* output);

}  // namespace quorvel
