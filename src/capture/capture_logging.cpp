#include "capture/capture_logging.h"

namespace quorvel {

// Warnings and worse are shown; debug messages only when QT_LOGGING_RULES asks for them.
Q_LOGGING_CATEGORY(lcCapture, "quorvel.capture", QtInfoMsg)

}  // namespace quorvel
