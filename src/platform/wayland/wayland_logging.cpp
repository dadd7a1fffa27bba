#include "platform/wayland/wayland_logging.h"

namespace quorvel {

// Debug messages are off unless QT_LOGGING_RULES turns them on; warnings show.
Q_LOGGING_CATEGORY(lcWayland, "quorvel.platform.wayland", QtInfoMsg)

}  // namespace quorvel
