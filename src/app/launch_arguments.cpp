#include "app/launch_arguments.h"

#include "app/incoming_urls.h"
#include "app/modes_table.h"
#include "finder_extension/quorvel_url.h"

#include <algorithm>
#include <sstream>
#include <string>
#include <string_view>

namespace quorvel {
namespace {

// "-session" and its identifier are what a desktop's session manager restarts the program with, for
// the toolkit to read.
constexpr std::string_view optionsWithOperand[] = {"--open", "--capture", "--delay", "-session"};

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

bool takesOperand(const std::string& argument) {
    return std::ranges::find(optionsWithOperand, argument) != std::ranges::end(optionsWithOperand);
}

// Markdown's code marks go; the words stay.
std::string plain(std::string_view cell) {
    std::string text;
    for (const char c : cell) {
        if (c != '`') text += c;
    }
    return text;
}

// `text` in lines of at most 80 columns, broken between words: the first after `firstIndent` spaces,
// the others after `indent`.
std::string wrapped(const std::string& text, std::size_t firstIndent, std::size_t indent) {
    constexpr std::size_t width = 80;
    std::istringstream words(text);
    std::string result;
    std::string line(firstIndent, ' ');
    bool lineEmpty = true;
    for (std::string word; words >> word;) {
        if (!lineEmpty && line.size() + 1 + word.size() > width) {
            result += line + '\n';
            line.assign(indent, ' ');
            lineEmpty = true;
        }
        line += (lineEmpty ? "" : " ") + word;
        lineEmpty = false;
    }
    return lineEmpty ? result : result + line + '\n';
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

std::optional<std::string> unknownOption(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if ((i == 0 || !takesOperand(arguments[i - 1])) && argument.starts_with('-') && !takesOperand(argument)) {
            return argument;
        }
    }
    return std::nullopt;
}

bool asksForUsage(const std::vector<std::string>& arguments) {
    return std::any_of(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end(),
                       [](const std::string& argument) { return argument == "--help" || argument == "-h"; });
}

std::string usageText(std::string_view modesTable) {
    std::string usage = "Usage:\n";
    std::istringstream rows{std::string(modesTable)};
    std::string row;
    // The heading and the rule below it.
    std::getline(rows, row);
    std::getline(rows, row);
    while (std::getline(rows, row)) {
        // "| command | description |"
        const std::size_t between = row.find(" | ");
        if (!row.starts_with("| ") || !row.ends_with(" |") || between == std::string::npos) continue;
        usage += wrapped(plain(row.substr(2, between - 2)), 2, 4);
        usage += wrapped(plain(row.substr(between + 3, row.size() - 2 - (between + 3))), 6, 6);
    }
    return usage;
}

std::string usageText() { return usageText(modesTable); }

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
