#pragma once

#include "posix_error.h"

#include <optional>
#include <string>
#include <string_view>

namespace quorvel {

// The folder for scratch files: TMPDIR when set, otherwise /tmp, without a trailing slash.
std::string temporaryFolder();

// A new random (version 4) UUID: 36 upper-case hexadecimal characters in five groups.
std::string newUuidText();

// Writes a new private file (mode 0600) in one step: the content goes to a randomly named
// sibling created exclusively, which is then renamed to `path` without replacing anything.
// Neither name follows a link someone may have planted, so the file cannot be redirected even
// in a shared temporary folder. Fails when `path` already exists.
std::optional<PosixError> writeNewFileAtomically(const std::string& path, std::string_view content);

}  // namespace quorvel
