#pragma once

#include <QLoggingCategory>

namespace quorvel {

// Why X11 grabs of the screen, the pointer or keys were refused.
Q_DECLARE_LOGGING_CATEGORY(lcX11)

}  // namespace quorvel
