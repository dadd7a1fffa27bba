#include "platform/x11/x11_logging.h"

namespace quorvel {

// Warnings and worse are shown; debug messages only when QT_LOGGING_RULES asks for them.
Q_LOGGING_CATEGORY(lcX11, "quorvel.platform.x11", QtInfoMsg)

}  // namespace quorvel
