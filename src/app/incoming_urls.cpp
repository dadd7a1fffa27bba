#include "app/incoming_urls.h"

#include "finder_extension/quorvel_url.h"

#include <algorithm>
#include <cctype>

namespace quorvel {
namespace {

bool isFileScheme(const std::optional<std::string>& scheme) {
    return scheme && std::ranges::equal(*scheme, std::string_view("file"),
                                        [](char a, char b) { return std::tolower(static_cast<unsigned char>(a)) == b; });
}

std::optional<IncomingRequest> requestOf(const ParsedUrl& url) {
    if (url.host == changeDateAction) {
        IncomingRequest request;
        for (const UrlQueryItem& item : url.queryItems.value_or(std::vector<UrlQueryItem>{})) {
            if (item.name == pathQueryName && item.value) {
                request.paths.push_back(*item.value);
            } else if (item.name == selectionQueryName && item.value) {
                request.selectionFiles.push_back(*item.value);
            }
        }
        return request.paths.empty() && request.selectionFiles.empty() ? std::nullopt : std::optional(request);
    }
    if (url.host == takeScreenshotAction) {
        return IncomingRequest{IncomingRequest::Kind::regionCapture, {}, {}};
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
    if (!files.paths.empty()) {
        requests.push_back(std::move(files));
    }
    return requests;
}

}  // namespace quorvel
