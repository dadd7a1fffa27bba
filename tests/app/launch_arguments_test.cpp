/*
 * Checks how command-line words are read: readLaunchArguments turns them, with a working folder
 * and a file-exists test, into the image to open, existing paths, URLs, a capture request and a
 * delay. captureArgumentsProblem and unknownOption name what is wrong, while asksForUsage and
 * usageText cover help. It also checks the handover frame carrying a folder and URLs, which
 * encodeHandover builds and HandoverFrameReader takes in pieces, reporting incomplete, complete or
 * malformed.
 */
#include "app/handover_frame.h"
#include "app/launch_arguments.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel {
namespace {

TEST(LaunchArgumentsTest, OpenOperandPathsAndUrlsAreReadFromTheCommandLine) {
    // Only these paths exist; a relative word is resolved against /work before the check, so a.png
    // counts as /work/a.png.
    const std::set<std::string> existing = {"/work/a.png", "/abs/dir", "/work/-dash", "/work/region", "/work/5"};
    const auto exists = [&](const std::string& path) { return existing.contains(path); };
    struct Case {
        std::vector<std::string> arguments;
        LaunchArguments expected;
    };
    // The first --open takes the next word as its operand whatever it looks like, even another
    // option or a URL, and resolves it without asking whether it exists; a later --open and its
    // operand are dropped. Other words count only as existing paths or as quorvel and file URLs,
    // and a word starting with a dash is no path even though /work/-dash exists. With two
    // --capture options the first wins, and an unknown capture kind gives no capture yet lets the
    // following word be a path.
    const Case cases[] = {
        // The image opened in the editor is no file for Date Shift, whatever it is and however often
        // "--open" repeats.
        {{"--open", "a.png", "/abs/dir"}, {"/work/a.png", {"/abs/dir"}, {}, std::nullopt, std::nullopt}},
        {{"--open", "/missing.png", "--open", "a.png"}, {"/missing.png", {}, {}, std::nullopt, std::nullopt}},
        {{"--open", "quorvel://take-screenshot", "file:///x"},
         {"/work/quorvel://take-screenshot", {}, {"file:///x"}, std::nullopt, std::nullopt}},
        {{"-dash", "--open"}, {std::nullopt, {}, {}, std::nullopt, std::nullopt}},
        {{"quorvel://take-screenshot", "file:///x", "https://example.org", ""}, {std::nullopt, {}, {"quorvel://take-screenshot", "file:///x"}, std::nullopt, std::nullopt}},
        // The operand of "--capture" is no path even when a file bears its name.
        {{"--capture", "region", "a.png"}, {std::nullopt, {"/work/a.png"}, {}, CaptureRequest::region, std::nullopt}},
        {{"--capture", "screen", "--capture", "region"}, {std::nullopt, {}, {}, CaptureRequest::screen, std::nullopt}},
        {{"--open", "--capture", "region"}, {"/work/--capture", {}, {}, CaptureRequest::region, std::nullopt}},
        {{"--capture", "window", "region"}, {std::nullopt, {"/work/region"}, {}, CaptureRequest::window, std::nullopt}},
        {{"--capture", "frame", "region"}, {std::nullopt, {"/work/region"}, {}, std::nullopt, std::nullopt}},
        {{"--capture"}, {std::nullopt, {}, {}, std::nullopt, std::nullopt}},
        // Nor is that of "--delay", which counts only as a whole number of seconds in range.
        {{"--capture", "screen", "--delay", "5", "5"}, {std::nullopt, {"/work/5"}, {}, CaptureRequest::screen, 5}},
        {{"--capture", "screen", "--delay", "5", "--delay", "5"}, {std::nullopt, {}, {}, CaptureRequest::screen, 5}},
        {{"--delay", "60", "--capture", "region"}, {std::nullopt, {}, {}, CaptureRequest::region, 60}},
        {{"--capture", "region", "--delay", "61"}, {std::nullopt, {}, {}, CaptureRequest::region, std::nullopt}},
    };
    for (const Case& c : cases) {
        // The first argument labels a failing case.
        EXPECT_EQ(readLaunchArguments(c.arguments, "/work", exists), c.expected) << c.arguments.front();
    }
}

TEST(LaunchArgumentsTest, AMistakenCaptureOrDelayIsNamed) {
    // A valid capture, alone or with a delay, and other options raise nothing. A delay needs a
    // valid capture and a whole number from 1 to 60, so a missing value, 0, -3, 2.5 and an
    // eleven-digit number are all named.
    const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
        {{"--capture", "region", "--delay", "3"}, std::nullopt},
        {{"--open", "a.png"}, std::nullopt},
        {{"--capture", "frame"}, "--capture takes region, screen or window"},
        {{"--capture"}, "--capture takes region, screen or window"},
        {{"--delay", "3"}, "--delay goes with --capture region, --capture screen or --capture window"},
        {{"--capture", "screen", "--delay"}, "--delay takes a whole number of seconds from 1 to 60"},
        {{"--capture", "screen", "--delay", "0"}, "--delay takes a whole number of seconds from 1 to 60"},
        {{"--capture", "screen", "--delay", "-3"}, "--delay takes a whole number of seconds from 1 to 60"},
        {{"--capture", "screen", "--delay", "2.5"}, "--delay takes a whole number of seconds from 1 to 60"},
        {{"--capture", "screen", "--delay", "99999999999"}, "--delay takes a whole number of seconds from 1 to 60"},
    };
    for (const auto& [arguments, problem] : cases) {
        EXPECT_EQ(captureArgumentsProblem(arguments), problem) << arguments.back();
    }
}

// Builds a frame by hand so the test can make ones encodeHandover would refuse: four length bytes,
// big end first, of which only the low two are used, so a 300-byte payload starts 0, 0, 1, 44.
std::string frameOf(const std::string& payload) {
    std::string frame = {char(0), char(0), char(payload.size() >> 8), char(payload.size() & 0xff)};
    return frame + payload;
}

TEST(LaunchArgumentsTest, AnOptionOfNoModeIsNamedButNoOperandIs) {
    // Operands of --open, --capture and --delay are never taken as options, even with a leading
    // dash, and the session manager's -session option passes with its operand. An unknown option
    // is returned whole, including a lone dash and --open=a.png, while a trailing --open with no
    // operand is not named.
    const std::pair<std::vector<std::string>, std::optional<std::string>> cases[] = {
        {{}, std::nullopt},
        {{"--open", "-image.png", "--capture", "region", "--delay", "-3", "quorvel://take-screenshot"}, std::nullopt},
        // How a desktop's session manager restarts the program.
        {{"-session", "10d2c6a1f3000176", "--capture", "region"}, std::nullopt},
        {{"/a/file", "--verbose"}, "--verbose"},
        {{"-platform", "xcb"}, "-platform"},
        {{"--open=a.png"}, "--open=a.png"},
        {{"-"}, "-"},
        {{"--days", "3", "a.jpg"}, "--days"},
        {{"--open", "a.png", "--open"}, std::nullopt},
    };
    for (const auto& [arguments, option] : cases) {
        EXPECT_EQ(unknownOption(arguments), option) << (arguments.empty() ? "" : arguments.front());
    }
}

// The first word is the program, so --help there asks nothing; after it only exact --help or -h
// counts, not another letter case, a single-dash -help or an attached value.
TEST(LaunchArgumentsTest, HelpIsAskedForByEitherNameAnywhereAfterTheProgram) {
    EXPECT_TRUE(asksForUsage({"quorvel", "--help"}));
    EXPECT_TRUE(asksForUsage({"quorvel", "--capture", "region", "-h"}));
    EXPECT_TRUE(asksForUsage({"quorvel", "--selftest", "--help"}));
    EXPECT_FALSE(asksForUsage({"--help"}));
    EXPECT_FALSE(asksForUsage({"quorvel", "--HELP", "-help", "--help=x", "help"}));
}

TEST(LaunchArgumentsTest, TheUsageIsTheTableAsPlainTextWrappedBetweenWords) {
    const std::string table =
        "| Command | What it does |\n"
        "| --- | --- |\n"
        "| `quorvel` | the tray application |\n"
        "| `quorvel --capture region`, `screen` or `window` | a capture, in the running tray application (started "
        "when none runs), of a region dragged out on a frozen picture of the displays |\n"
        "| `quorvel --shift-dates [--days N] [--hours N] [--minutes N] [--created] [--modified] [--accessed] "
        "PATH…` | moves dates |\n";
    // Header and separator rows are dropped and backticks removed; each command is indented two
    // spaces and its description six, and a wrapped command continues at four. Lines break between
    // words: the long description line stops at 79 characters because adding region would make it
    // 86.
    EXPECT_EQ(usageText(table),
              "Usage:\n"
              "  quorvel\n"
              "      the tray application\n"
              "  quorvel --capture region, screen or window\n"
              "      a capture, in the running tray application (started when none runs), of a\n"
              "      region dragged out on a frozen picture of the displays\n"
              "  quorvel --shift-dates [--days N] [--hours N] [--minutes N] [--created]\n"
              "    [--modified] [--accessed] PATH…\n"
              "      moves dates\n");
}

TEST(HandoverFrameTest, OneWellFormedFrameRoundTripsAndAnythingElseIsMalformed) {
    // An empty URL and non-ASCII text must survive the round trip.
    const Handover handover{"/home/u", {"quorvel://change-date?path=%2Fa", "", "ü b"}};
    const std::string frame = *encodeHandover(handover);
    HandoverFrameReader byteByByte;
    // Every byte but the last leaves the reader incomplete; the last one completes it.
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        ASSERT_EQ(byteByByte.feed(frame.substr(i, 1)), HandoverFrameReader::State::incomplete);
    }
    EXPECT_EQ(byteByByte.feed(frame.substr(frame.size() - 1)), HandoverFrameReader::State::complete);
    EXPECT_EQ(byteByByte.handover(), handover);

    // The reader must reject this from the four header bytes alone, without any payload following.
    const std::string tooLong = {char(0), char(0x10), char(0), char(1)};  // one byte over 1 MiB
    // Also malformed: a valid frame with a byte after it, a relative name ending in a zero byte,
    // an absolute one with no zero byte, and an empty payload.
    const std::string malformed[] = {frame + "x", tooLong, frameOf(std::string("relative\0", 9)), frameOf("/no-end"), frameOf("")};
    for (const std::string& bytes : malformed) {
        HandoverFrameReader reader;
        EXPECT_EQ(reader.feed(bytes), HandoverFrameReader::State::malformed);
    }
    // Encoding refuses a payload that would pass the limit, here one URL as long as the limit
    // itself, and a relative folder.
    EXPECT_FALSE(encodeHandover({"/", {std::string(maxHandoverPayload, 'x')}}));
    EXPECT_FALSE(encodeHandover({"relative", {}}));
}

}  // namespace
}  // namespace quorvel
