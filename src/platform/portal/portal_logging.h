#pragma once

#include <QLoggingCategory>

namespace quorvel {

// What the desktop portals answered when they did not give what was asked.
Q_DECLARE_LOGGING_CATEGORY(lcPortal)

// Logs a request's Response code other than success: a user's cancel quietly, any other end as a warning.
void logPortalRefusal(const char* request, uint code);

}  // namespace quorvel
