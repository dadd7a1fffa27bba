#pragma once

#include <functional>
#include <optional>
#include <string>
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

// `arguments` excludes the program path; relative paths are taken from `workingDirectory`.
LaunchArguments readLaunchArguments(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                                    const std::function<bool(const std::string& path)>& exists);

}  // namespace quorvel
