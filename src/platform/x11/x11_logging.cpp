#include "platform/x11/x11_logging.h"

namespace quorvel {

// Debug messages are off unless QT_LOGGING_RULES turns them on; warnings show.
Q_LOGGING_CATEGORY(lcX11, "quorvel.platform.x11", QtInfoMsg)

}  // namespace quorvel
