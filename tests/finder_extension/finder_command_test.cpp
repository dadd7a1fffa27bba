// quorvel-finder run as file managers run it, with xdg-open replaced by a recording script.
#include "dateshift/scratch_folder.h"
#include "finder_extension/quorvel_url.h"
#include "finder_extension/selection_file.h"
#include "finder_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using finder_test::readFile;
using finder_test::runProgram;

// Each test gets a fresh scratch folder holding a recording xdg-open in bin, an xdg-open that
// exits 4 in failing, a notify-send in notify, a work folder used as the current directory, and an
// empty runtime folder.
class FinderCommandLine : public testing::Test {
protected:
    void SetUp() override {
        // An empty path means no scratch folder exists, so the test stops before any file is
        // written.
        ASSERT_FALSE(scratch.path().empty());
        finder_test::writeFile(scratch / "bin/xdg-open", finder_test::recordingScript, true);
        finder_test::writeFile(scratch / "failing/xdg-open", "#!/bin/sh\nexit 4\n", true);
        // printf '%s\0' ends each argument with NUL, so notified() can split the messages back
        // exactly, even when they hold spaces or newlines.
        finder_test::writeFile(scratch / "notify/notify-send", "#!/bin/sh\nprintf '%s\\0' \"$@\" >> \"$QUORVEL_TEST_NOTIFY\"\n", true);
        std::filesystem::create_directories(scratch / "work");
        // Mode 0700 makes the folder private, as XDG_RUNTIME_DIR must be. mkdir must succeed, so
        // the folder starts empty, which the failure test relies on.
        ASSERT_EQ(mkdir(runtime().c_str(), 0700), 0);
    }

    // Runs the program in scratch/work and returns its exit status. The caller's entries come
    // first, so passing "XDG_RUNTIME_DIR=" overrides the runtime folder set below.
    int run(std::vector<std::string> arguments, const std::string& searchPath,
            const std::vector<std::string>& environment = {}) {
        arguments.insert(arguments.begin(), QUORVEL_FINDER_PROGRAM);
        // The first of two entries for a name is the one that counts.
        std::vector<std::string> variables = environment;
        // PATH is the given folder followed by notify, so notify-send is always found, while
        // xdg-open exists only if searchPath holds one (scratch/empty holds none).
        for (const std::string& fallback : {"PATH=" + searchPath + ":" + (scratch / "notify"), "QUORVEL_TEST_RECORD=" + record(),
                                            "QUORVEL_TEST_NOTIFY=" + (scratch / "notified"), "XDG_RUNTIME_DIR=" + runtime()}) {
            variables.push_back(fallback);
        }
        return runProgram(arguments, variables, scratch / "work");
    }
    // The default search path, scratch/bin, holds the recording xdg-open.
    int run(std::vector<std::string> arguments) { return run(std::move(arguments), scratch / "bin"); }

    std::string runtime() const { return scratch / "runtime"; }
    // The messages shown through notify-send.
    std::vector<std::string> notified() const {
        const auto content = readFile(scratch / "notified");
        // When the file is missing, notify-send never ran, and the result is an empty list, so
        // size checks fail with a count of 0.
        return content ? finder_test::splitAtNul(*content) : std::vector<std::string>{};
    }

    std::string record() const { return scratch / "record"; }
    // The arguments of every xdg-open call; none when it was never started.
    std::optional<std::vector<std::string>> opened() const {
        const auto content = readFile(record());
        if (!content) return std::nullopt;
        return finder_test::splitAtNul(*content);
    }

    ScratchFolder scratch;
};

// The paths hold spaces, &, =, %, #, +, non-ASCII letters, a newline, shell metacharacters and
// glob characters. All are absolute, so each must come back through parseUrl unchanged, as its own
// path item.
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
    // A single argument means the whole selection goes into one URL rather than one call per file.
    ASSERT_EQ(calls->size(), 1u) << "one URL for the whole selection";
    const auto parsed = parseUrl(calls->front());
    ASSERT_TRUE(parsed);
    EXPECT_EQ(parsed->scheme, "quorvel");
    EXPECT_EQ(parsed->host, "change-date");
    std::vector<UrlQueryItem> expected;
    for (const auto& path : paths) expected.push_back({"path", path});
    // Comparing the whole vector also checks that the order is kept and that no item was split or
    // merged.
    EXPECT_EQ(parsed->queryItems, expected);
}

// "--help" is not taken as an option. Each relative argument is joined to the working folder, so
// "a b.jpg" becomes <scratch>/work/a b.jpg.
TEST_F(FinderCommandLine, RelativeNamesAndDashesAreTakenAsPathsInTheCurrentFolder) {
    ASSERT_EQ(run({"change-date", "--help", "a b.jpg", "sub/c.png"}), 0);
    const std::string folder = scratch / "work";
    // The expected URL is built with the library's own encoder, so this test checks which paths
    // are sent, not how they are encoded.
    const auto expected = buildQuorvelUrl("change-date", {folder + "/--help", folder + "/a b.jpg", folder + "/sub/c.png"});
    EXPECT_EQ(opened(), std::vector<std::string>{*expected});
}

// take-screenshot ignores its arguments, and the URL has no query at all.
TEST_F(FinderCommandLine, TakeScreenshotSendsNoPathsWhateverIsSelected) {
    ASSERT_EQ(run({"take-screenshot", "/home/ann/a.jpg"}), 0);
    EXPECT_EQ(opened(), std::vector<std::string>{"quorvel://take-screenshot"});
}

// The status is 0 yet xdg-open never starts: an empty change-date selection is not an error.
TEST_F(FinderCommandLine, ChangeDateWithoutPathsOpensNothing) {
    EXPECT_EQ(run({"change-date"}), 0);
    EXPECT_EQ(opened(), std::nullopt);
}

// 20,000 paths make a URL of megabytes, far over what one argument may hold.
std::vector<std::string> manyPaths() {
    std::vector<std::string> paths;
    // Each path is 46 bytes (IMG_100000 to IMG_119999), which makes 920,000 bytes before any
    // encoding.
    for (int i = 0; i < 20000; ++i) paths.push_back("/home/ann/Pictures/2024 holiday/IMG_" + std::to_string(100000 + i) + ".jpg");
    return paths;
}

// The URL holds a single selection item naming a file in the runtime folder. Reading it back with
// takeSelectionFile must give every path, in order.
TEST_F(FinderCommandLine, ALargeSelectionTravelsInAPrivateSelectionFileThatTheUrlNames) {
    const std::vector<std::string> paths = manyPaths();
    std::vector<std::string> arguments = {"change-date"};
    arguments.insert(arguments.end(), paths.begin(), paths.end());
    ASSERT_EQ(run(arguments), 0);

    const auto calls = opened();
    ASSERT_TRUE(calls);
    ASSERT_EQ(calls->size(), 1u);
    const auto parsed = parseUrl(calls->front());
    // Only the first 200 characters are printed, because a failed URL may run to megabytes.
    ASSERT_TRUE(parsed && parsed->queryItems && parsed->queryItems->size() == 1) << calls->front().substr(0, 200);
    EXPECT_EQ(parsed->host, "change-date");
    EXPECT_EQ(parsed->queryItems->front().name, "selection");
    const std::string file = parsed->queryItems->front().value.value_or("");
    EXPECT_EQ(takeSelectionFile(runtime(), file), paths);
}

// change-date-selection passes the given file's name on as the selection value, encoded with
// percentEncodeQueryValue.
TEST_F(FinderCommandLine, ASelectionFileFromTheNautilusModuleIsNamedInTheUrl) {
    const std::optional<std::string> file = writeSelectionFile(runtime(), {"/a"});
    ASSERT_TRUE(file);
    ASSERT_EQ(run({"change-date-selection", *file}), 0);
    EXPECT_EQ(opened(), std::vector<std::string>{"quorvel://change-date?selection=" + percentEncodeQueryValue(*file)});
}

TEST_F(FinderCommandLine, FailuresAreToldToTheUserAndEndWithStatus1) {
    const std::vector<std::string> large = manyPaths();
    std::vector<std::string> changeLarge = {"change-date"};
    changeLarge.insert(changeLarge.end(), large.begin(), large.end());
    // A regular file named quorvel-<euid> sits in the TMPDIR given to one case below, so the
    // program cannot make a folder under that name there.
    ASSERT_EQ(mkdir((scratch / "tmp").c_str(), 0755), 0);
    finder_test::writeFile(scratch / ("tmp/quorvel-" + std::to_string(geteuid())), "not a folder");
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string searchPath;
        std::vector<std::string> environment;
        std::string told;
    };
    // scratch/empty is never created, so no xdg-open is found. The failing script exits 4, yet the
    // program must end with 1. The empty XDG_RUNTIME_DIR entry overrides the fixture's because it
    // comes first.
    const Case cases[] = {
        {"no xdg-open", {"take-screenshot"}, scratch / "empty", {}, "Quorvel could not be opened"},
        {"xdg-open fails", {"change-date", "/a"}, scratch / "failing", {}, "Quorvel could not be opened"},
        {"xdg-open fails on a large selection", changeLarge, scratch / "failing", {}, "Quorvel could not be opened"},
        {"no private folder for a large selection", changeLarge, scratch / "bin",
         {"XDG_RUNTIME_DIR=", "TMPDIR=" + (scratch / "tmp")}, "the 20000 selected items could not be handed to Quorvel"},
        // Quorvel would refuse the whole request: no file has an empty path.
        {"an empty path", {"change-date", "/a", ""}, scratch / "bin", {}, "no URL can be formed for this request"},
    };
    for (const Case& c : cases) {
        // Removing both files first means each case's checks see only its own run.
        std::filesystem::remove(scratch / "notified");
        std::filesystem::remove(record());
        EXPECT_EQ(run(c.arguments, c.searchPath, c.environment), 1) << c.what;
        const std::vector<std::string> messages = notified();
        // notify-send must get exactly four arguments: the title is at index 2 and the message
        // text at index 3.
        ASSERT_EQ(messages.size(), 4u) << c.what;
        EXPECT_EQ(messages[2], "Quorvel") << c.what;
        EXPECT_NE(messages[3].find(c.told), std::string::npos) << c.what << ": " << messages[3];
        EXPECT_EQ(opened(), std::nullopt) << c.what;
        // The runtime folder must also be empty after a selection file was written and xdg-open
        // then failed.
        EXPECT_TRUE(std::filesystem::is_empty(runtime())) << c.what << ": no selection file is left behind";
    }
}

// Usage errors end with status 2. Command names are case-sensitive, so "Change-Date" is rejected,
// and nothing is opened.
TEST_F(FinderCommandLine, UnknownOrMissingCommandIsAUsageError) {
    EXPECT_EQ(run({}), 2);
    EXPECT_EQ(run({"Change-Date", "/a"}), 2);
    EXPECT_EQ(opened(), std::nullopt);
}

}  // namespace
}  // namespace quorvel
