#pragma once

#include "platform/capture_backend.h"

#include <memory>

namespace quorvel {

// The backend of an X11 session; its content request fails when the application has no X11 connection.
std::unique_ptr<CaptureBackend> makeX11CaptureBackend();

}  // namespace quorvel
