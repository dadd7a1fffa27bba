#include "platform/wayland/wayland_logging.h"

namespace quorvel {

// Warnings and worse are shown; debug messages only when QT_LOGGING_RULES asks for them.
Q_LOGGING_CATEGORY(lcWayland, "quorvel.platform.wayland", QtInfoMsg)

}  // namespace quorvel
