#pragma once

#include <string>

namespace quorvel {

// Opens a URL through the desktop's `xdg-open`, found on PATH and started without a shell, and waits for
// it to return. False when it could not be started or reported a failure.
bool openUrlWithDesktop(const std::string& url);

// Tells the user through a desktop notification (`notify-send`) and on standard error, for a request
// from a file manager that cannot be carried out: such a start has no window to show it in.
void reportToUser(const std::string& message);

}  // namespace quorvel
