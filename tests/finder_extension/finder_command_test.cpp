// quorvel-finder run as file managers run it, with xdg-open replaced by a recording script.
#include "dateshift/scratch_folder.h"
#include "finder_extension/quorvel_url.h"
#include "finder_test_support.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using finder_test::readFile;
using finder_test::runProgram;

class FinderCommandLine : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        finder_test::writeFile(scratch / "bin/xdg-open", finder_test::recordingScript, true);
        std::filesystem::create_directories(scratch / "work");
    }

    int run(std::vector<std::string> arguments, const std::string& searchPath) {
        arguments.insert(arguments.begin(), QUORVEL_FINDER_PROGRAM);
        return runProgram(arguments, {"PATH=" + searchPath, "QUORVEL_TEST_RECORD=" + record()}, scratch / "work");
    }
    int run(std::vector<std::string> arguments) { return run(std::move(arguments), scratch / "bin"); }

    std::string record() const { return scratch / "record"; }
    // The arguments of every xdg-open call; none when it was never started.
    std::optional<std::vector<std::string>> opened() const {
        const auto content = readFile(record());
        if (!content) return std::nullopt;
        return finder_test::splitAtNul(*content);
    }

    ScratchFolder scratch;
};

TEST_F(FinderCommandLine, ChangeDateHandsEveryPathOverExactly) {
    const std::vector<std::string> paths = {
        "/home/ann/My Photos/a&b=c.jpg", "/tmp/100% #1 + 2.png", "/tmp/%20literal", "/tmp/Zoë 日本",
        "/tmp/line\nbreak", "/tmp/$HOME `id` \"quoted\" 'single'", "/tmp/*?[glob]", "/tmp/folder",
    };
    std::vector<std::string> arguments = {"change-date"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    ASSERT_EQ(run(arguments), 0);

    const auto calls = opened();
    ASSERT_TRUE(calls);
    ASSERT_EQ(calls->size(), 1u) << "one URL for the whole selection";
    const auto parsed = parseUrl(calls->front());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->scheme, "quorvel");
    EXPECT_EQ(parsed->host, "change-date");
    std::vector<UrlQueryItem> expected;
    for (const auto& path : paths) expected.push_back({"path", path});
    EXPECT_EQ(parsed->queryItems, expected);
}

TEST_F(FinderCommandLine, RelativeNamesAndDashesAreTakenAsPathsInTheCurrentFolder) {
    ASSERT_EQ(run({"change-date", "--help", "a b.jpg", "sub/c.png"}), 0);
    const std::string folder = scratch / "work";
    const auto expected = buildQuorvelUrl("change-date", {folder + "/--help", folder + "/a b.jpg", folder + "/sub/c.png"});
    EXPECT_EQ(opened(), std::vector<std::string>{*expected});
}

TEST_F(FinderCommandLine, TakeScreenshotSendsNoPathsWhateverIsSelected) {
    ASSERT_EQ(run({"take-screenshot", "/home/ann/a.jpg"}), 0);
    EXPECT_EQ(opened(), std::vector<std::string>{"quorvel://take-screenshot"});
}

TEST_F(FinderCommandLine, ChangeDateWithoutPathsOpensNothing) {
    EXPECT_EQ(run({"change-date"}), 0);
    EXPECT_EQ(opened(), std::nullopt);
}

TEST_F(FinderCommandLine, MissingXdgOpenGoesUnnoticed) { EXPECT_EQ(run({"take-screenshot"}, scratch / "empty"), 0); }

TEST_F(FinderCommandLine, UnknownOrMissingCommandIsAUsageError) {
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({"Change-Date", "/a"}), 2);
    EXPECT_EQ(opened(), std::nullopt);
}

}  // namespace
}  // namespace quorvel
