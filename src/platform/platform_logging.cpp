#include "platform/platform_logging.h"

namespace quorvel {

// Debug messages are off unless QT_LOGGING_RULES turns them on; warnings show.
Q_LOGGING_CATEGORY(lcPlatform, "quorvel.platform", QtInfoMsg)

}  // namespace quorvel
