#include "finder_extension/desktop_open.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <cstdio>
#include <vector>

extern char** environ;

namespace quorvel {
namespace {

// The exit status of the program, or -1 when it could not be started or did not exit.
int run(std::vector<std::string> arguments) {
    std::vector<char*> argv;
    for (std::string& argument : arguments) argv.push_back(argument.data());
    argv.push_back(nullptr);
    pid_t child = 0;
    if (posix_spawnp(&child, argv.front(), nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}  // namespace

bool openUrlWithDesktop(const std::string& url) { return run({"xdg-open", url}) == 0; }

void reportToUser(const std::string& message) {
    std::fprintf(stderr, "quorvel-finder: %s\n", message.c_str());
    run({"notify-send", "--app-name=Quorvel", "--icon=quorvel", "Quorvel", message});
}

}  // namespace quorvel
