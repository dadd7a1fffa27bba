#include "app/launch_arguments.h"

#include "app/incoming_urls.h"
#include "finder_extension/quorvel_url.h"

#include <algorithm>
#include <string>
#include <string_view>

namespace quorvel {
namespace {

constexpr std::string_view optionsWithOperand[] = {"--open", "--capture", "--delay"};

std::string absolute(const std::string& path, const std::string& workingDirectory) {
    if (path.starts_with('/') || workingDirectory.empty()) {
        return path;
    }
    return workingDirectory.ends_with('/') ? workingDirectory + path : workingDirectory + '/' + path;
}

// A whole number of seconds from 1 to the longest delay, in plain digits.
std::optional<int> delaySeconds(const std::string& operand) {
    const bool digits = std::ranges::all_of(operand, [](char c) { return c >= '0' && c <= '9'; });
    if (operand.empty() || operand.size() > 2 || !digits) {
        return std::nullopt;
    }
    const int seconds = std::stoi(operand);
    return seconds >= 1 && seconds <= longestCaptureDelay ? std::optional(seconds) : std::nullopt;
}

// The element after the first `option`; none when the option is missing or last.
std::optional<std::string> operandOf(const std::vector<std::string>& arguments, const char* option) {
    const auto found = std::ranges::find(arguments, option);
    return found != arguments.end() && found + 1 != arguments.end() ? std::optional(*(found + 1)) : std::nullopt;
}

bool isUrl(const std::string& argument) {
    const std::optional<ParsedUrl> url = parseUrl(argument);
    return url && (url->scheme == quorvelScheme || filePathOfUrl(argument));
}

}  // namespace

std::optional<std::string> captureArgumentsProblem(const std::vector<std::string>& arguments) {
    const bool captures = std::ranges::find(arguments, "--capture") != arguments.end();
    const std::optional<std::string> kind = operandOf(arguments, "--capture");
    if (captures && kind != "region" && kind != "screen" && kind != "window") {
        return "--capture takes region, screen or window";
    }
    if (std::ranges::find(arguments, "--delay") == arguments.end()) {
        return std::nullopt;
    }
    if (!captures) {
        return "--delay goes with --capture region, --capture screen or --capture window";
    }
    const std::optional<std::string> seconds = operandOf(arguments, "--delay");
    if (!seconds || !delaySeconds(*seconds)) {
        std::string problem = "--delay takes a whole number of seconds from 1 to ";
        problem += std::to_string(longestCaptureDelay);
        return problem;
    }
    return std::nullopt;
}

LaunchArguments readLaunchArguments(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                                    const std::function<bool(const std::string&)>& exists) {
    LaunchArguments read;
    if (const std::optional<std::string> image = operandOf(arguments, "--open")) {
        read.openOperand = absolute(*image, workingDirectory);
    }
    if (const std::optional<std::string> kind = operandOf(arguments, "--capture")) {
        if (*kind == "region") {
            read.capture = CaptureRequest::region;
        } else if (*kind == "screen") {
            read.capture = CaptureRequest::screen;
        } else if (*kind == "window") {
            read.capture = CaptureRequest::window;
        }
    }
    if (const std::optional<std::string> seconds = operandOf(arguments, "--delay")) {
        read.captureDelaySeconds = delaySeconds(*seconds);
    }
    const auto takesOperand = [](const std::string& argument) {
        return std::ranges::find(optionsWithOperand, argument) != std::ranges::end(optionsWithOperand);
    };
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        // What follows any of these options is never a path or URL of its own, whatever it holds and
        // however often the option repeats: an image opened in the editor must not join the files whose
        // dates the next Apply shifts.
        if ((i > 0 && takesOperand(arguments[i - 1])) || argument.empty() || argument.starts_with('-')) {
            continue;
        }
        if (isUrl(argument)) {
            read.urls.push_back(argument);
        } else if (const std::string path = absolute(argument, workingDirectory); exists(path)) {
            read.paths.push_back(path);
        }
    }
    return read;
}

}  // namespace quorvel
