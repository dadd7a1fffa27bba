#include "platform/portal/portal_logging.h"

namespace quorvel {

// Debug messages are off unless QT_LOGGING_RULES turns them on; warnings show.
Q_LOGGING_CATEGORY(lcPortal, "quorvel.platform.portal", QtInfoMsg)

void logPortalRefusal(const char* request, uint code) {
    // The portal's codes: 0 success, 1 cancelled by the user, 2 ended in some other way.
    if (code == 1) {
        qCDebug(lcPortal, "%s: cancelled by the user", request);
    } else {
        qCWarning(lcPortal, "%s: the portal ended the request (response %u)", request, code);
    }
}

}  // namespace quorvel
