#pragma once

#include <string>

namespace quorvel {

// Opens a URL through the desktop's `xdg-open`, found on PATH and started without a shell, and
// waits for it to return. Whether anything took the URL is deliberately not reported.
void openUrlWithDesktop(const std::string& url);

}  // namespace quorvel
