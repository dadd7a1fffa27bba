#pragma once

#include "finder_extension/quorvel_url.h"

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// A path that a request may not carry, as received.
struct RefusedPath {
    std::string path;
    RequestPathProblem problem;

    bool operator==(const RefusedPath&) const = default;
};

// What one delivery of URLs asks for, in the order it is to be done.
struct IncomingRequest {
    enum class Kind { importPaths, regionCapture, refused };
    Kind kind = Kind::importPaths;
    // The paths to import, as received; empty for a capture.
    std::vector<std::string> paths;
    // Selection files whose paths are imported after `paths`, in order.
    std::vector<std::string> selectionFiles;
    // For a refused import: its first item that cannot be a path.
    std::optional<RefusedPath> refused;

    bool operator==(const IncomingRequest&) const = default;
};

// Reads a delivery of URLs: each "quorvel://change-date" URL with at least one "path" or "selection" item
// imports its paths, each "quorvel://take-screenshot" starts a region capture, in order; then all file URLs import
// once, together. Everything else is ignored. The scheme and hosts are compared exactly. An import with any
// item that cannot be a path (requestPathProblem) is refused as a whole: a forged item says nothing good of
// the others, and a list missing some of what was sent would be shifted as if it were whole.
std::vector<IncomingRequest> readIncomingUrls(const std::vector<std::string>& urls);

// The first of `paths` that a request may not carry; none when every one may.
std::optional<RefusedPath> firstRefusedPath(const std::vector<std::string>& paths);

// Why the refused request was not listed, in a sentence for the user; a zero byte shows as "␀".
std::string refusalReason(const RefusedPath& refused);

// The decoded path of a "file:" URL (any letter case in the scheme); none for any other URL.
std::optional<std::string> filePathOfUrl(std::string_view url);

}  // namespace quorvel
