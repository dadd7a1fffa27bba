#pragma once

#include <QLoggingCategory>

namespace quorvel {

// Why a wlr-screencopy frame could not be had.
Q_DECLARE_LOGGING_CATEGORY(lcWayland)

}  // namespace quorvel
