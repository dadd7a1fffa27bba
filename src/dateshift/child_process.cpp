#include "child_process.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvel {

namespace {

// Owns one file descriptor.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : fd_(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return fd_; }
    void reset(int fd = -1) {
        if (fd_ >= 0) ::close(fd_);
        fd_ = fd;
    }

private:
    int fd_ = -1;
};

struct Pipe {
    Descriptor readEnd;
    Descriptor writeEnd;
};

std::optional<PosixError> openPipe(Pipe& pipe) {
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0) return PosixError{errno, std::strerror(errno)};
    pipe.readEnd.reset(fds[0]);
    pipe.writeEnd.reset(fds[1]);
    return std::nullopt;
}

// Reads both pipes until the child has closed them.
void drain(Descriptor& outputEnd, Descriptor& errorEnd, ChildOutcome& outcome) {
    std::array<pollfd, 2> watched{pollfd{outputEnd.get(), POLLIN, 0}, pollfd{errorEnd.get(), POLLIN, 0}};
    std::array<std::string*, 2> sinks{&outcome.standardOutput, &outcome.standardError};
    std::array<char, 65536> buffer{};
    int open = 2;
    while (open > 0) {
        if (::poll(watched.data(), watched.size(), -1) < 0) {
            if (errno == EINTR) continue;
            break;
        }
        for (std::size_t i = 0; i < watched.size(); ++i) {
            if (watched[i].fd < 0 || watched[i].revents == 0) continue;
            const ssize_t got = ::read(watched[i].fd, buffer.data(), buffer.size());
            if (got > 0) {
                sinks[i]->append(buffer.data(), static_cast<std::size_t>(got));
            } else if (got == 0 || errno != EINTR) {
                watched[i].fd = -1;  // poll ignores negative descriptors
                --open;
            }
        }
    }
    outputEnd.reset();
    errorEnd.reset();
}

}  // namespace

ChildOutcome runChildProcess(const std::string& executable, const std::vector<std::string>& arguments,
                             const std::string& workingDirectory) {
    ChildOutcome outcome;
    Pipe output;
    Pipe error;
    for (Pipe* pipe : {&output, &error}) {
        if (auto failure = openPipe(*pipe)) {
            outcome.startError = failure;
            return outcome;
        }
    }

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // dup2 clears close-on-exec on the copies, so only these two ends reach the child.
    posix_spawn_file_actions_adddup2(&actions, output.writeEnd.get(), STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, error.writeEnd.get(), STDERR_FILENO);
    posix_spawn_file_actions_addchdir_np(&actions, workingDirectory.c_str());

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    pid_t pid = 0;
    const int spawnError = posix_spawn(&pid, executable.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (spawnError != 0) {
        outcome.startError = PosixError{spawnError, std::strerror(spawnError)};
        return outcome;
    }

    // Our copies of the write ends must go, or the pipes never reach their end.
    output.writeEnd.reset();
    error.writeEnd.reset();
    drain(output.readEnd, error.readEnd, outcome);

    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    outcome.exited = WIFEXITED(status);
    outcome.code = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return outcome;
}

}  // namespace quorvel
