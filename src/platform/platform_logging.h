#pragma once

#include <QLoggingCategory>

namespace quorvel {

// The loader's choices and the pieces every backend shares.
Q_DECLARE_LOGGING_CATEGORY(lcPlatform)

}  // namespace quorvel
