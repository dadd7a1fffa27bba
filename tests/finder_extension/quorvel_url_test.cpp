/*
 * Checks buildQuorvelUrl and parseUrl, each alone and then together. Building writes the scheme
 * "quorvel", the action as host and one percent-encoded path item per path, in order; an action
 * that cannot serve as a plain host gives no URL. Parsing splits the scheme, host and query items
 * and decodes escapes, with nullopt for an absent part and for a whole URL holding a bad escape.
 * The round trip shows that any byte string, even invalid UTF-8 or empty, comes back unchanged.
 */
#include "finder_extension/quorvel_url.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

struct BuildCase {
    const char* title;
    std::string action;
    std::vector<std::string> paths;
    std::optional<std::string> expected;

    friend void PrintTo(const BuildCase& c, std::ostream* out) { *out << c.title; }
};

class BuildQuorvelUrlTest : public testing::TestWithParam<BuildCase> {};

TEST_P(BuildQuorvelUrlTest, WritesSchemeHostAndOnePathItemPerPath) {
    EXPECT_EQ(buildQuorvelUrl(GetParam().action, GetParam().paths), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Table, BuildQuorvelUrlTest,
    testing::Values(
        BuildCase{"screenshot_has_no_query", "take-screenshot", {}, "quorvel://take-screenshot"},
        BuildCase{"change_date_without_paths_has_no_query", "change-date", {}, "quorvel://change-date"},
        BuildCase{"one_file", "change-date", {"/home/ann/a.jpg"}, "quorvel://change-date?path=%2Fhome%2Fann%2Fa.jpg"},
        BuildCase{"three_files_in_order", "change-date", {"/c", "/a", "/b"}, "quorvel://change-date?path=%2Fc&path=%2Fa&path=%2Fb"},
        BuildCase{"folder_without_trailing_slash", "change-date", {"/home/ann/Photos"}, "quorvel://change-date?path=%2Fhome%2Fann%2FPhotos"},
        BuildCase{"query_delimiters_and_plus", "change-date", {"/a b&c=d#e%f+g?h"}, "quorvel://change-date?path=%2Fa%20b%26c%3Dd%23e%25f%2Bg%3Fh"},
        BuildCase{"non_ascii_as_utf8_bytes", "change-date", {"/Zoë/日"}, "quorvel://change-date?path=%2FZo%C3%AB%2F%E6%97%A5"},
        BuildCase{"control_characters", "change-date", {"/a\nb\tc\x7f"}, "quorvel://change-date?path=%2Fa%0Ab%09c%7F"},
        BuildCase{"unreserved_stay", "change-date", {"-._~Az09"}, "quorvel://change-date?path=-._~Az09"},
        BuildCase{"empty_path_is_an_empty_value", "change-date", {""}, "quorvel://change-date?path="},
        BuildCase{"empty_action_forms_no_url", "", {"/a"}, std::nullopt},
        BuildCase{"action_with_space_forms_no_url", "change date", {}, std::nullopt},
        BuildCase{"action_with_slash_forms_no_url", "change/date", {}, std::nullopt}),
    [](const testing::TestParamInfo<BuildCase>& info) { return std::string(info.param.title); });

TEST(QuorvelUrlRoundTrip, EveryPathComesBackExactlyAndInOrder) {
    const std::vector<std::string> paths = {
        "/home/ann/My Photos/a&b=c.jpg", "/tmp/100% #1 + 2.png", "/tmp/a+b", "/tmp/%20literal", "/tmp/Ünïcödé ☃",
        "/tmp/line\nbreak", "/tmp/semi;colon,comma'quote\"", "/tmp/\xff\xfe not utf-8", "-starts-with-dash", "",
    };
    const auto url = buildQuorvelUrl("change-date", paths);
    ASSERT_TRUE(url);
    const auto parsed = parseUrl(*url);
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->scheme, "quorvel");
    EXPECT_EQ(parsed->host, "change-date");
    ASSERT_TRUE(parsed->queryItems);
    std::vector<UrlQueryItem> expected;
    for (const auto& path : paths) expected.push_back({"path", path});
    // Every path must come back as its own item named "path", in the order given, including the
    // invalid UTF-8 bytes and the empty path.
    EXPECT_EQ(*parsed->queryItems, expected);
}

struct ParseCase {
    const char* title;
    std::string url;
    std::optional<ParsedUrl> expected;

    friend void PrintTo(const ParseCase& c, std::ostream* out) { *out << c.url; }
};

class ParseUrlTest : public testing::TestWithParam<ParseCase> {};

TEST_P(ParseUrlTest, SplitsAndDecodes) { EXPECT_EQ(parseUrl(GetParam().url), GetParam().expected); }

using Items = std::vector<UrlQueryItem>;

INSTANTIATE_TEST_SUITE_P(
    Table, ParseUrlTest,
    testing::Values(
        ParseCase{"plus_stays_plus", "quorvel://change-date?path=a+b%2Bc", ParsedUrl{"quorvel", "change-date", Items{{"path", "a+b+c"}}}},
        ParseCase{"no_query", "quorvel://change-date", ParsedUrl{"quorvel", "change-date", std::nullopt}},
        ParseCase{"empty_query", "quorvel://change-date?", ParsedUrl{"quorvel", "change-date", Items{}}},
        ParseCase{"item_without_equals_has_no_value", "quorvel://change-date?path&path=",
                  ParsedUrl{"quorvel", "change-date", Items{{"path", std::nullopt}, {"path", ""}}}},
        ParseCase{"names_are_decoded_too", "quorvel://x?pa%74h=%C3%A9=%3D", ParsedUrl{"quorvel", "x", Items{{"path", "é=="}}}},
        ParseCase{"fragment_ends_the_query", "quorvel://x?path=a#path=b", ParsedUrl{"quorvel", "x", Items{{"path", "a"}}}},
        ParseCase{"letter_case_is_kept", "QUORVEL://Change-Date", ParsedUrl{"QUORVEL", "Change-Date", std::nullopt}},
        ParseCase{"user_info_and_port_are_not_host", "quorvel://me@change-date:80/x", ParsedUrl{"quorvel", "change-date", std::nullopt}},
        ParseCase{"no_authority_no_host", "quorvel:change-date?path=a", ParsedUrl{"quorvel", std::nullopt, Items{{"path", "a"}}}},
        ParseCase{"no_scheme", "/home/ann?path=a", ParsedUrl{std::nullopt, std::nullopt, Items{{"path", "a"}}}},
        ParseCase{"invalid_scheme_is_no_scheme", "1x://host", ParsedUrl{std::nullopt, std::nullopt, std::nullopt}},
        ParseCase{"malformed_escape", "quorvel://change-date?path=%zz", std::nullopt},
        ParseCase{"truncated_escape", "quorvel://change-date?path=%4", std::nullopt}),
    [](const testing::TestParamInfo<ParseCase>& info) { return std::string(info.param.title); });

}  // namespace
}  // namespace quorvel
