#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// The one link between the file-manager extension and the application: a URL of the
// application's own scheme whose host names the request and whose query carries the paths.
inline constexpr std::string_view quorvelScheme = "quorvel";
inline constexpr std::string_view changeDateAction = "change-date";
inline constexpr std::string_view takeScreenshotAction = "take-screenshot";
inline constexpr std::string_view pathQueryName = "path";
// Names a selection file (selection_file.h) in place of "path" items, for a selection too large for a URL.
inline constexpr std::string_view selectionQueryName = "selection";

struct UrlQueryItem {
    std::string name;
    // None when the item has no equals sign; an empty string when nothing follows it.
    std::optional<std::string> value;

    bool operator==(const UrlQueryItem&) const = default;
};

struct ParsedUrl {
    // None for a relative reference (no valid scheme before the first colon).
    std::optional<std::string> scheme;
    // None without an authority ("//"); decoded, with user info and port removed.
    std::optional<std::string> host;
    // None without a question mark; items in order, names and values decoded.
    std::optional<std::vector<UrlQueryItem>> queryItems;

    bool operator==(const ParsedUrl&) const = default;
};

// Every byte but the RFC 3986 unreserved characters becomes %XX, so that the value survives
// any query parser, whatever bytes the path holds.
std::string percentEncodeQueryValue(std::string_view text);

// Decodes every %XX escape; a plus sign stays a plus sign. None for a malformed escape.
std::optional<std::string> percentDecode(std::string_view text);

// "quorvel://<action>" followed, when there are paths, by "?path=<value>" items joined by "&".
// None when the action cannot be a host: empty, or holding anything but unreserved characters.
std::optional<std::string> buildQuorvelUrl(std::string_view action, const std::vector<std::string>& paths);

// Splits a URL into scheme, host and ordered query items. None when an escape is malformed.
std::optional<ParsedUrl> parseUrl(std::string_view url);

// Why a path cannot travel in a request: a URL carries no working folder, so only an absolute path
// names a file, and the system ends a path at its first zero byte, so a path holding one would name
// another file than the one shown.
enum class RequestPathProblem { empty, notAbsolute, holdsZeroByte };

// None for a path a request may carry.
std::optional<RequestPathProblem> requestPathProblem(std::string_view path);

}  // namespace quorvel
