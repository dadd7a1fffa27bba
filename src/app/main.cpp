// `quorvel` itself: settles the start without the toolkit, and loads the rest of the program only when
// there is more to do than hand the arguments to the running instance (see program_entry.h).
#include "app/application_start.h"
#include "app/launch_arguments.h"
#include "app/program_entry.h"
#include "app/run_mode.h"

#include <dlfcn.h>

#include <filesystem>
#include <iostream>
#include <string>
#include <vector>

namespace {

// The rest lies where the same relative path leads from this program's folder, built or installed.
std::string restOfTheProgram() {
    std::error_code unknown;
    const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", unknown);
    return (self.parent_path() / QUORVEL_PROGRAM_MODULE).lexically_normal().string();
}

}  // namespace

int main(int argc, char** argv) {
    const std::vector<std::string> arguments(argv, argv + argc);
    if (quorvel::asksForUsage(arguments)) {
        std::cout << quorvel::usageText();
        return 0;
    }
    quorvel::ApplicationStart start;
    if (quorvel::chooseRunMode(arguments).mode == quorvel::RunMode::application) {
        start = quorvel::startApplication(arguments, std::cerr);
        if (start.exitStatus) return *start.exitStatus;
    }
    const std::string path = restOfTheProgram();
    // Never closed: the toolkit's own handlers run from it at exit.
    void* rest = dlopen(path.c_str(), RTLD_LAZY | RTLD_LOCAL);
    const auto entry = rest == nullptr ? nullptr
                                       : reinterpret_cast<quorvel::ProgramEntry>(dlsym(rest, quorvel::programEntryName));
    if (entry == nullptr) {
        std::cerr << "quorvel: the rest of the program cannot be loaded: " << dlerror() << '\n';
        return 1;
    }
    const quorvel::ProgramStart settled{start.workingDirectory.c_str(),
                                        start.instance ? start.instance->listener() : -1};
    return entry(argc, argv, &settled);
}
