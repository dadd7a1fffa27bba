#include "app/handover_frame.h"
#include "app/launch_arguments.h"

#include <gtest/gtest.h>

#include <set>

namespace quorvel {
namespace {

TEST(LaunchArgumentsTest, OpenOperandPathsAndUrlsAreReadFromTheCommandLine) {
    const std::set<std::string> existing = {"/work/a.png", "/abs/dir", "/work/-dash", "/work/region"};
    const auto exists = [&](const std::string& path) { return existing.contains(path); };
    struct Case {
        std::vector<std::string> arguments;
        LaunchArguments expected;
    };
    const Case cases[] = {
        {{"--open", "a.png", "/abs/dir"}, {"/work/a.png", {"/work/a.png", "/abs/dir"}, {}, std::nullopt}},
        {{"--open", "/missing.png", "--open", "a.png"}, {"/missing.png", {"/work/a.png"}, {}, std::nullopt}},
        {{"-dash", "--open"}, {std::nullopt, {}, {}, std::nullopt}},
        {{"quorvel://take-screenshot", "file:///x", "https://example.org", ""}, {std::nullopt, {}, {"quorvel://take-screenshot", "file:///x"}, std::nullopt}},
        // The operand of "--capture" is no path even when a file bears its name.
        {{"--capture", "region", "a.png"}, {std::nullopt, {"/work/a.png"}, {}, CaptureRequest::region}},
        {{"--capture", "screen", "--capture", "window"}, {std::nullopt, {}, {}, CaptureRequest::screen}},
        {{"--capture", "window", "region"}, {std::nullopt, {"/work/region"}, {}, std::nullopt}},
        {{"--capture"}, {std::nullopt, {}, {}, std::nullopt}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(readLaunchArguments(c.arguments, "/work", exists), c.expected) << c.arguments.front();
    }
}

std::string frameOf(const std::string& payload) {
    std::string frame = {char(0), char(0), char(payload.size() >> 8), char(payload.size() & 0xff)};
    return frame + payload;
}

TEST(HandoverFrameTest, OneWellFormedFrameRoundTripsAndAnythingElseIsMalformed) {
    const Handover handover{"/home/u", {"quorvel://change-date?path=%2Fa", "", "ü b"}};
    const std::string frame = *encodeHandover(handover);
    HandoverFrameReader byteByByte;
    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        ASSERT_EQ(byteByByte.feed(frame.substr(i, 1)), HandoverFrameReader::State::incomplete);
    }
    EXPECT_EQ(byteByByte.feed(frame.substr(frame.size() - 1)), HandoverFrameReader::State::complete);
    EXPECT_EQ(byteByByte.handover(), handover);

    const std::string tooLong = {char(0), char(0x10), char(0), char(1)};  // one byte over 1 MiB
    const std::string malformed[] = {frame + "x", tooLong, frameOf(std::string("relative\0", 9)), frameOf("/no-end"), frameOf("")};
    for (const std::string& bytes : malformed) {
        HandoverFrameReader reader;
        EXPECT_EQ(reader.feed(bytes), HandoverFrameReader::State::malformed);
    }
    EXPECT_FALSE(encodeHandover({"/", {std::string(maxHandoverPayload, 'x')}}));
    EXPECT_FALSE(encodeHandover({"relative", {}}));
}

}  // namespace
}  // namespace quorvel
