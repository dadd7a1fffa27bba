/*
 * Checks a start's arguments, then either hands them to a running Quorvel or makes this start the
 * running one, writing any problem to `errors`. Option and capture-argument checks come first, so
 * a bad start ends before a runtime folder or claim is touched.
 */
#include "app/application_start.h"

#include "app/launch_arguments.h"
#include "finder_extension/runtime_folder.h"

#include <filesystem>

namespace quorvel {

ApplicationStart startApplication(const std::vector<std::string>& arguments, std::ostream& errors) {
    ApplicationStart start;
    // Drops the program path; an empty vector stays empty instead of starting past its end.
    start.arguments.assign(arguments.begin() + (arguments.empty() ? 0 : 1), arguments.end());
    std::error_code unreadable;
    // This overload does not throw: an unreadable directory leaves the string empty.
    start.workingDirectory = std::filesystem::current_path(unreadable).string();
    if (const std::optional<std::string> option = unknownOption(start.arguments)) {
        errors << "quorvel: unknown option " << *option << "\n\n" << usageText();
        start.exitStatus = 2;
        return start;
    }
    if (const std::optional<std::string> problem = captureArgumentsProblem(start.arguments)) {
        errors << "quorvel: " << *problem << '\n';
        start.exitStatus = 2;
        return start;
    }
    const RuntimeFolder folder = chooseRuntimeFolder();
    if (!folder.path) {
        errors << "quorvel: " << folder.problem
               << ", so this Quorvel runs on its own: it cannot tell whether another is running, and later starts "
                  "cannot hand their files to it\n";
        // Neither exit status nor instance is set, so the caller runs alone.
        return start;
    }
    start.instance = std::make_unique<SingleInstance>(*folder.path);
    switch (start.instance->claim({start.workingDirectory, start.arguments})) {
    case SingleInstance::Outcome::handedOver:
        start.exitStatus = 0;
        break;
    case SingleInstance::Outcome::failed:
        errors << "quorvel: " << start.instance->failure() << '\n';
        start.exitStatus = 1;
        break;
    // The exit status stays unset, so the caller goes on to run with the claim held.
    case SingleInstance::Outcome::primary:
        break;
    }
    return start;
}

}  // namespace quorvel
