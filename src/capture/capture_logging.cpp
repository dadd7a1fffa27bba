#include "capture/capture_logging.h"

namespace quorvel {

// Debug messages are off unless QT_LOGGING_RULES turns them on; warnings show.
Q_LOGGING_CATEGORY(lcCapture, "quorvel.capture", QtInfoMsg)

}  // namespace quorvel
