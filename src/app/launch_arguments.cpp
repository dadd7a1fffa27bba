#include "app/launch_arguments.h"

#include "app/incoming_urls.h"
#include "finder_extension/quorvel_url.h"

#include <algorithm>

namespace quorvel {
namespace {

std::string absolute(const std::string& path, const std::string& workingDirectory) {
    if (path.starts_with('/') || workingDirectory.empty()) {
        return path;
    }
    return workingDirectory.ends_with('/') ? workingDirectory + path : workingDirectory + '/' + path;
}

bool isUrl(const std::string& argument) {
    const std::optional<ParsedUrl> url = parseUrl(argument);
    return url && (url->scheme == quorvelScheme || filePathOfUrl(argument));
}

}  // namespace

LaunchArguments readLaunchArguments(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                                    const std::function<bool(const std::string&)>& exists) {
    LaunchArguments read;
    const auto open = std::ranges::find(arguments, "--open");
    if (open != arguments.end() && open + 1 != arguments.end()) {
        read.openOperand = absolute(*(open + 1), workingDirectory);
    }
    const auto capture = std::ranges::find(arguments, "--capture");
    const auto captureOperand = capture != arguments.end() ? capture + 1 : arguments.end();
    if (captureOperand != arguments.end()) {
        if (*captureOperand == "region") {
            read.capture = CaptureRequest::region;
        } else if (*captureOperand == "screen") {
            read.capture = CaptureRequest::screen;
        }
    }
    for (auto argument = arguments.begin(); argument != arguments.end(); ++argument) {
        if (argument->empty() || argument->starts_with('-') || argument == captureOperand) {
            continue;
        }
        if (isUrl(*argument)) {
            read.urls.push_back(*argument);
        } else if (const std::string path = absolute(*argument, workingDirectory); exists(path)) {
            read.paths.push_back(path);
        }
    }
    return read;
}

}  // namespace quorvel
