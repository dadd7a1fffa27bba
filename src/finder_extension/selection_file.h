#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// quorvel-finder's command for a selection already in a selection file, whose path follows it.
inline constexpr std::string_view changeDateSelectionCommand = "change-date-selection";

// A selection too large for a URL travels in a file: written 0600 under an unguessable name into the
// user's runtime folder, named by the URL, and removed by the application once it has read it.

// Writes the paths into a new selection file in `folder`; returns its path, or none (errno set, EINVAL
// for a path holding a zero byte).
std::optional<std::string> writeSelectionFile(const std::string& folder, const std::vector<std::string>& paths);

// The paths in the selection file `path`, which is then removed. Any page can open a URL, so only a
// selection file directly in `folder`, of this user, private and not linked elsewhere is read or
// removed; none for anything else.
std::optional<std::vector<std::string>> takeSelectionFile(const std::string& folder, const std::string& path);

}  // namespace quorvel
