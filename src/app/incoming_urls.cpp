/*
 * Turns one delivery of URL strings into import and capture requests. Each URL of the
 * application's scheme becomes its own request through requestOf. File URLs are decoded by
 * filePathOfUrl and gathered into a single import that comes after all the others. Every import
 * passes through checked, which uses firstRefusedPath to replace the whole request with a refusal
 * naming its first bad item. refusalReason words such a refusal for the user.
 */
#include "app/incoming_urls.h"

#include "finder_extension/quorvel_url.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace quorvel {
namespace {

// Only the scheme's letters are lowered and the literal is lowercase, so "FILE" and "File" match.
// A scheme of another length, or an absent one, does not.
bool isFileScheme(const std::optional<std::string>& scheme) {
    return scheme && std::ranges::equal(*scheme, std::string_view("file"),
                                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

// An import as it stands, or its refusal for the first item that cannot be a path.
IncomingRequest checked(IncomingRequest request) {
    // Paths are checked before selection files, so a bad path is reported even when a selection
    // file ahead of it in the URL is also bad.
    std::optional<RefusedPath> refused = firstRefusedPath(request.paths);
    if (!refused) {
        refused = firstRefusedPath(request.selectionFiles);
    }
    // A refused request carries no paths or selection files, only the refusal, so nothing of it
    // can be imported.
    return refused ? IncomingRequest{IncomingRequest::Kind::refused, {}, {}, std::move(refused)} : request;
}

std::optional<IncomingRequest> requestOf(const ParsedUrl& url) {
    if (url.host == changeDateAction) {
        IncomingRequest request;
        // A URL without a query reads as an empty list. Items with another name or without a value
        // are skipped.
        for (const UrlQueryItem& item : url.queryItems.value_or(std::vector<UrlQueryItem>{})) {
            if (item.name == pathQueryName && item.value) {
                request.paths.push_back(*item.value);
            } else if (item.name == selectionQueryName && item.value) {
                request.selectionFiles.push_back(*item.value);
            }
        }
        // A change-date URL with no usable item yields no request at all, rather than an empty
        // import.
        return request.paths.empty() && request.selectionFiles.empty() ? std::nullopt
                                                                       : std::optional(checked(std::move(request)));
    }
    // Any query items of a capture URL are ignored.
    if (url.host == takeScreenshotAction) {
        return IncomingRequest{IncomingRequest::Kind::regionCapture, {}, {}, std::nullopt};
    }
    return std::nullopt;
}

}  // namespace

std::optional<std::string> filePathOfUrl(std::string_view url) {
    const std::optional<ParsedUrl> parsed = parseUrl(url);
    if (!parsed || !isFileScheme(parsed->scheme)) {
        return std::nullopt;
    }
    std::string_view rest = url.substr(url.find(':') + 1);
    rest = rest.substr(0, rest.find_first_of("?#"));
    if (rest.starts_with("//")) {
        // The authority, "localhost" or empty on this machine, is not part of the path.
        rest.remove_prefix(2);
        rest = rest.substr(std::min(rest.find('/'), rest.size()));
    }
    return percentDecode(rest);
}

std::vector<IncomingRequest> readIncomingUrls(const std::vector<std::string>& urls) {
    std::vector<IncomingRequest> requests;
    // Collects the paths of every file URL in the delivery, so that they import once, after every
    // scheme request.
    IncomingRequest files;
    for (const std::string& text : urls) {
        const std::optional<ParsedUrl> url = parseUrl(text);
        if (!url) {
            continue;
        }
        if (url->scheme == quorvelScheme) {
            if (std::optional<IncomingRequest> request = requestOf(*url)) {
                requests.push_back(std::move(*request));
            }
        } else if (std::optional<std::string> path = filePathOfUrl(text)) {
            files.paths.push_back(std::move(*path));
        }
    }
    // A delivery without file URLs adds no import.
    if (!files.paths.empty()) {
        requests.push_back(checked(std::move(files)));
    }
    return requests;
}

// Items are tried in list order. An empty list has no refusal.
std::optional<RefusedPath> firstRefusedPath(const std::vector<std::string>& paths) {
    for (const std::string& path : paths) {
        if (const std::optional<RequestPathProblem> problem = requestPathProblem(path)) {
            return RefusedPath{path, *problem};
        }
    }
    return std::nullopt;
}

std::string refusalReason(const RefusedPath& refused) {
    std::string shown;
    // Each zero byte is replaced by "␀" so the message shows where it stood. Every other byte is
    // copied as it is.
    for (const char c : refused.path) {
        shown += c == '\0' ? std::string_view("␀") : std::string_view(&c, 1);
    }
    std::string reason;
    switch (refused.problem) {
    case RequestPathProblem::empty:
        reason = "It names a file by an empty path.";
        break;
    case RequestPathProblem::notAbsolute:
        reason = "It names “" + shown + "”, which is not a full path: it does not start at the root folder “/”.";
        break;
    case RequestPathProblem::holdsZeroByte:
        reason = "It names “" + shown + "”, which cannot be the path of a file: it holds a zero byte (shown as ␀), "
                 "and the system would take only the part before it.";
        break;
    }
    return reason + " No file was added to Date Shift.";
}

}  // namespace quorvel
