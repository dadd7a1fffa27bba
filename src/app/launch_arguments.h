#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quorvel {

// "--capture region", "--capture screen" and "--capture window": what desktop shortcuts and scripts run.
enum class CaptureRequest { region, screen, window };

// What a command line of the application mode asks for.
struct LaunchArguments {
    // The element after the first "--open", made absolute; none without one.
    std::optional<std::string> openOperand;
    // Every argument that does not begin with "-", is not a URL, is no operand of "--open", "--capture" or
    // "--delay" (of any of their occurrences) and names an existing file or folder, made absolute, in order.
    std::vector<std::string> paths;
    // The arguments that are URLs of the application's scheme or file URLs, in order; operands excluded.
    std::vector<std::string> urls;
    // The operand of the first "--capture" when it is "region", "screen" or "window".
    std::optional<CaptureRequest> capture;
    // The operand of the first "--delay": how many seconds a requested capture waits.
    std::optional<int> captureDelaySeconds;

    bool operator==(const LaunchArguments&) const = default;
};

inline constexpr int longestCaptureDelay = 60;

// What is wrong with a "--capture" or "--delay" on the command line, in words for standard error;
// none when nothing is. `arguments` excludes the program path.
std::optional<std::string> captureArgumentsProblem(const std::vector<std::string>& arguments);

// The first argument of the application mode's command line that looks like an option and is none of
// its own ("--open", "--capture", "--delay", and "-session" of a session manager's restart); operands
// are never options. `arguments` excludes the program path.
std::optional<std::string> unknownOption(const std::vector<std::string>& arguments);

// Whether the command line asks for the usage: "--help" or "-h" anywhere after the program path.
bool asksForUsage(const std::vector<std::string>& arguments);

// The usage: "Usage:", then each row of `modesTable`, a Markdown table of commands and what they do
// (its first two rows are the heading), as plain text: the command on a line of its own and its
// description below, wrapped to 80 columns.
std::string usageText(std::string_view modesTable);
// The same for the README's table of modes, built into the program.
std::string usageText();

// `arguments` excludes the program path; relative paths are taken from `workingDirectory`.
LaunchArguments readLaunchArguments(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                                    const std::function<bool(const std::string& path)>& exists);

}  // namespace quorvel
