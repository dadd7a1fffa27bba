#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// What one delivery of URLs asks for, in the order it is to be done.
struct IncomingRequest {
    enum class Kind { importPaths, regionCapture };
    Kind kind = Kind::importPaths;
    // The paths to import, as received; empty for a capture.
    std::vector<std::string> paths;
    // Selection files whose paths are imported after `paths`, in order.
    std::vector<std::string> selectionFiles;

    bool operator==(const IncomingRequest&) const = default;
};

// Reads a delivery of URLs: each "quorvel://change-date" URL with at least one "path" or "selection" item
// imports its paths, each "quorvel://take-screenshot" starts a region capture, in order; then all file URLs import
// once, together. Everything else is ignored. The scheme and hosts are compared exactly.
std::vector<IncomingRequest> readIncomingUrls(const std::vector<std::string>& urls);

// The decoded path of a "file:" URL (any letter case in the scheme); none for any other URL.
std::optional<std::string> filePathOfUrl(std::string_view url);

}  // namespace quorvel
