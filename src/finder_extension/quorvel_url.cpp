/*
 * Encodes and decodes the quorvel request URLs. buildQuorvelUrl writes the scheme, the action as
 * host and one encoded "path" item per path. parseUrl works the other way, stripping in turn the
 * fragment, the query, the scheme and the authority. percentDecode serves both query and host, and
 * any malformed escape makes the whole parse return none rather than a partial result.
 */
#include "finder_extension/quorvel_url.h"

#include <algorithm>

namespace quorvel {
namespace {

bool isAsciiLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool isAsciiDigit(char c) { return c >= '0' && c <= '9'; }

bool isUnreserved(char c) {
    return isAsciiLetter(c) || isAsciiDigit(c) || c == '-' || c == '.' || c == '_' || c == '~';
}

// -1 marks a non-hex character, which percentDecode rejects as a malformed escape.
int hexValue(char c) {
    if (isAsciiDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// RFC 3986: ALPHA *( ALPHA / DIGIT / "+" / "-" / "." ), ended by the first colon.
std::optional<std::string_view> schemeOf(std::string_view url) {
    const auto colon = url.find(':');
    // A colon first or a non-letter start means a relative reference: "/a:b" and "1x:y" both give
    // none.
    if (colon == std::string_view::npos || colon == 0 || !isAsciiLetter(url[0])) return std::nullopt;
    const std::string_view scheme = url.substr(0, colon);
    const bool valid = std::all_of(scheme.begin(), scheme.end(), [](char c) {
        return isAsciiLetter(c) || isAsciiDigit(c) || c == '+' || c == '-' || c == '.';
    });
    if (!valid) return std::nullopt;
    return scheme;
}

// The host part of an authority: after the user info, before a numeric port.
std::string_view hostOfAuthority(std::string_view authority) {
    if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority.remove_prefix(at + 1);
    // A colon followed by ']' lies inside an IPv6 literal such as "[::1]". Only an all-digit tail
    // is dropped: "h:80" and "h:" give "h", but "h:x" stays whole.
    if (const auto colon = authority.rfind(':'); colon != std::string_view::npos && authority.find(']', colon) == std::string_view::npos) {
        const std::string_view port = authority.substr(colon + 1);
        if (std::all_of(port.begin(), port.end(), isAsciiDigit)) authority = authority.substr(0, colon);
    }
    return authority;
}

std::optional<std::vector<UrlQueryItem>> parseQuery(std::string_view query) {
    std::vector<UrlQueryItem> items;
    // An empty query gives no items. "a&" instead gives a trailing item with an empty name and no
    // value.
    if (query.empty()) return items;
    while (true) {
        const auto ampersand = query.find('&');
        const std::string_view item = query.substr(0, ampersand);
        const auto equals = item.find('=');
        // With no '=', substr(0, npos) takes the whole item, so "x" yields name "x" and no value.
        auto name = percentDecode(item.substr(0, equals));
        if (!name) return std::nullopt;
        std::optional<std::string> value;
        if (equals != std::string_view::npos) {
            value = percentDecode(item.substr(equals + 1));
            if (!value) return std::nullopt;
        }
        items.push_back({std::move(*name), std::move(value)});
        if (ampersand == std::string_view::npos) return items;
        query.remove_prefix(ampersand + 1);
    }
}

}  // namespace

std::string percentEncodeQueryValue(std::string_view text) {
    static constexpr char hexDigits[] = "0123456789ABCDEF";
    std::string encoded;
    // Only a lower bound: each byte that is not unreserved grows to three characters.
    encoded.reserve(text.size());
    for (const char c : text) {
        if (isUnreserved(c)) {
            encoded += c;
            continue;
        }
        const auto byte = static_cast<unsigned char>(c);
        encoded += '%';
        encoded += hexDigits[byte >> 4];
        encoded += hexDigits[byte & 0x0F];
    }
    return encoded;
}

std::optional<std::string> percentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        // Two characters must follow the '%': "%4" at the end fails, since i+2 equals the size.
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        // Both letter cases decode: "%2f" gives 2*16+15 = 47, which is '/'.
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

std::optional<std::string> buildQuorvelUrl(std::string_view action, const std::vector<std::string>& paths) {
    // The action goes in unencoded as the host, so it may hold only unreserved characters.
    if (action.empty() || !std::all_of(action.begin(), action.end(), isUnreserved)) return std::nullopt;
    std::string url;
    url.append(quorvelScheme).append("://").append(action);
    char separator = '?';
    for (const std::string& path : paths) {
        url += separator;
        url.append(pathQueryName).append("=").append(percentEncodeQueryValue(path));
        separator = '&';
    }
    return url;
}

std::optional<ParsedUrl> parseUrl(std::string_view url) {
    ParsedUrl parsed;
    // The fragment is cut first, so a '?' inside it does not start a query. The query is cut
    // before the scheme is read, so a colon in a value is never taken as the scheme's end.
    if (const auto fragment = url.find('#'); fragment != std::string_view::npos) url = url.substr(0, fragment);
    if (const auto question = url.find('?'); question != std::string_view::npos) {
        parsed.queryItems = parseQuery(url.substr(question + 1));
        if (!parsed.queryItems) return std::nullopt;
        url = url.substr(0, question);
    }
    if (const auto scheme = schemeOf(url)) {
        parsed.scheme = std::string(*scheme);
        url.remove_prefix(scheme->size() + 1);
    }
    if (url.starts_with("//")) {
        url.remove_prefix(2);
        auto host = percentDecode(hostOfAuthority(url.substr(0, url.find('/'))));
        if (!host) return std::nullopt;
        parsed.host = std::move(*host);
    }
    return parsed;
}

std::optional<RequestPathProblem> requestPathProblem(std::string_view path) {
    if (path.empty()) return RequestPathProblem::empty;
    // The checks run in order, so "" is reported as empty rather than notAbsolute.
    if (path.find('\0') != std::string_view::npos) return RequestPathProblem::holdsZeroByte;
    if (!path.starts_with('/')) return RequestPathProblem::notAbsolute;
    return std::nullopt;
}

}  // namespace quorvel
