// quorvel-finder: the extension's commands for file managers that run a program per menu item
// (service menus, actions, scripts) rather than loading a module.
#include "finder_extension/desktop_open.h"
#include "finder_extension/quorvel_finder_sync.h"
#include "finder_extension/quorvel_url.h"
#include "finder_extension/runtime_folder.h"
#include "finder_extension/selection_file.h"

#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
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

// Every failure ends the command with status 1 and is told to the user: a menu item that does nothing
// would leave them guessing.
class CommandLineController : public quorvel::FinderSyncController {
public:
    explicit CommandLineController(std::vector<std::string> paths) : paths_(std::move(paths)) {}

    std::vector<std::string> selectedItemPaths() const override { return paths_; }

    void openUrl(const std::string& url) override {
        if (quorvel::openUrlWithDesktop(url)) return;
        fail("Quorvel could not be opened: xdg-open found no program for quorvel:// links, or it failed");
        // Nobody took the request, so nobody removes its selection file.
        if (!selection_.empty()) unlink(selection_.c_str());
    }

    std::optional<std::string> storeSelection(const std::vector<std::string>& paths) override {
        const quorvel::RuntimeFolder folder = quorvel::chooseRuntimeFolder();
        if (!folder.path) {
            fail("the " + std::to_string(paths.size()) + " selected items could not be handed to Quorvel: " + folder.problem);
            return std::nullopt;
        }
        const std::optional<std::string> written = quorvel::writeSelectionFile(*folder.path, paths);
        if (!written) {
            fail("the " + std::to_string(paths.size()) + " selected items could not be handed to Quorvel: no file can be written in " +
                 *folder.path + ": " + std::strerror(errno));
            return std::nullopt;
        }
        return selection_ = *written;
    }

    // A selection file written by someone else, taken over by this command.
    void adoptSelection(std::string file) { selection_ = std::move(file); }

    void beep() override { fail("no URL can be formed for this request"); }

    bool failed() const { return failed_; }

private:
    void fail(const std::string& message) {
        quorvel::reportToUser(message);
        failed_ = true;
    }

    std::vector<std::string> paths_;
    std::string selection_;
    bool failed_ = false;
};

int usage() {
    std::fputs("usage: quorvel-finder change-date PATH...\n"
               "       quorvel-finder change-date-selection SELECTION-FILE\n"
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
    } else if (command == quorvel::changeDateSelectionCommand && argc == 3) {
        controller.adoptSelection(argv[2]);
        extension.openSelection(quorvel::changeDateAction, argv[2]);
    } else if (command == quorvel::takeScreenshotAction) {
        extension.takeScreenshot();
    } else {
        return usage();
    }
    return controller.failed() ? 1 : 0;
}
