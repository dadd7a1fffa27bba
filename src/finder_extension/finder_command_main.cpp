// quorvel-finder: the extension's commands for file managers that run a program per menu item
// (service menus, actions, scripts) rather than loading a module.
#include "finder_extension/desktop_open.h"
#include "finder_extension/quorvel_finder_sync.h"
#include "finder_extension/quorvel_url.h"

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>
#include <vector>

namespace {

// File managers hand over absolute paths; a Nautilus script gets names relative to the folder
// it runs in. The URL carries absolute paths, so relative ones are joined to that folder as they
// are, without resolving links or dots.
std::vector<std::string> absolutePaths(char** first, char** last) {
    std::string folder;
    if (char* current = getcwd(nullptr, 0)) {
        folder = current;
        std::free(current);
        if (!folder.ends_with('/')) folder += '/';
    }
    std::vector<std::string> paths;
    for (char** argument = first; argument != last; ++argument) {
        std::string path = *argument;
        if (!path.empty() && path.front() != '/') path.insert(0, folder);
        paths.push_back(std::move(path));
    }
    return paths;
}

class CommandLineController : public quorvel::FinderSyncController {
public:
    explicit CommandLineController(std::vector<std::string> paths) : paths_(std::move(paths)) {}

    std::vector<std::string> selectedItemPaths() const override { return paths_; }
    std::optional<std::string> targetedFolderPath() const override { return std::nullopt; }
    void openUrl(const std::string& url) override { quorvel::openUrlWithDesktop(url); }
    void beep() override {
        std::fputs("\aquorvel-finder: no URL can be formed for this request\n", stderr);
        failed_ = true;
    }

    bool failed() const { return failed_; }

private:
    std::vector<std::string> paths_;
    bool failed_ = false;
};

int usage() {
    std::fputs("usage: quorvel-finder change-date PATH...\n"
               "       quorvel-finder take-screenshot\n",
               stderr);
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return usage();
    const std::string_view command = argv[1];
    // Everything after the command is a path, even when it starts with a dash; "take-screenshot"
    // ignores them, as it ignores the selection.
    CommandLineController controller(absolutePaths(argv + 2, argv + argc));
    quorvel::QuorvelFinderSync extension(controller);
    if (command == quorvel::changeDateAction) {
        extension.changeDate();
    } else if (command == quorvel::takeScreenshotAction) {
        extension.takeScreenshot();
    } else {
        return usage();
    }
    return controller.failed() ? 1 : 0;
}
