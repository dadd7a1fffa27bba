#pragma once

#include <QLoggingCategory>

namespace quorvel {

// Displays that a capture went without.
Q_DECLARE_LOGGING_CATEGORY(lcCapture)

}  // namespace quorvel
