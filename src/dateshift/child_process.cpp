#include "dateshift/child_process.h"

#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sched.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>
#include <memory>

extern char** environ;

namespace quorvel {

namespace {

// Owns one file descriptor.
class Descriptor {
public:
    Descriptor() = default;
    explicit Descriptor(int fd) : owned(fd) {}
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    ~Descriptor() { reset(); }

    int get() const { return owned; }
    void reset(int fd = -1) {
        if (owned >= 0) ::close(owned);
        owned = fd;
    }

private:
    int owned = -1;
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

// Makes `fd` the child's `target`; the copy loses close-on-exec, so only these ends reach the program.
bool handOn(int fd, int target) {
    if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) >= 0;
}

// What the child needs, all made before it exists: it shares the parent's memory until it execs,
// so it must not allocate.
struct ChildStart {
    const char* executable;
    char* const* argv;
    const char* workingDirectory;
    pid_t parent;
    int outputEnd;
    int errorEnd;
    int startErrno = 0;  // set by the child when it could not exec
};

// The child, between clone and exec. It is sent SIGINT when the thread that started it ends, which
// happens only once that thread has waited for it, or when the whole program is killed: ExifTool
// then finishes the file it is copying in place, removes its temporary file and stops, instead of
// going on with files whose dates the killed program would never set.
int startChild(void* argument) {
    auto& start = *static_cast<ChildStart*>(argument);
    // No handler of the parent's may run here, on its memory; and an ignored SIGINT would be
    // inherited through exec.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    for (int signal = 1; signal < NSIG; ++signal) {
        struct sigaction current {};
        if (::sigaction(signal, nullptr, &current) == 0 && (current.sa_handler != SIG_DFL || signal == SIGINT))
            ::sigaction(signal, &standard, nullptr);
    }
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
    // The parent may have been killed before the line above.
    if (::getppid() != start.parent) ::_exit(127);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (handOn(start.outputEnd, STDOUT_FILENO) && handOn(start.errorEnd, STDERR_FILENO) &&
        ::chdir(start.workingDirectory) == 0) {
        ::execve(start.executable, start.argv, environ);
    }
    start.startErrno = errno;
    ::_exit(127);
}

// Starts the child as posix_spawn does, sharing the parent's memory until it execs (copying the
// page tables of a large process would cost more than ExifTool's start), with every signal
// blocked meanwhile. The parent goes on once the child has exec'd or given up.
pid_t spawnChild(ChildStart& start) {
    constexpr std::size_t stackSize = 64 * 1024;
    const auto stack = std::make_unique<char[]>(stackSize);
    sigset_t all;
    sigset_t previous;
    ::sigfillset(&all);
    ::pthread_sigmask(SIG_BLOCK, &all, &previous);
    const pid_t pid = ::clone(startChild, stack.get() + stackSize, CLONE_VM | CLONE_VFORK | SIGCHLD, &start);
    const int cloneErrno = errno;
    ::pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    errno = cloneErrno;
    return pid;
}

int waitFor(pid_t pid) {
    int status = 0;
    while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    return status;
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

    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(executable.c_str()));
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    ChildStart start{executable.c_str(), argv.data(), workingDirectory.c_str(), ::getpid(), output.writeEnd.get(),
                     error.writeEnd.get()};
    const pid_t pid = spawnChild(start);
    if (pid < 0) {
        outcome.startError = PosixError{errno, std::strerror(errno)};
        return outcome;
    }
    if (start.startErrno != 0) {
        waitFor(pid);
        outcome.startError = PosixError{start.startErrno, std::strerror(start.startErrno)};
        return outcome;
    }

    // Our copies of the write ends must go, or the pipes never reach their end.
    output.writeEnd.reset();
    error.writeEnd.reset();
    drain(output.readEnd, error.readEnd, outcome);

    const int status = waitFor(pid);
    outcome.exited = WIFEXITED(status);
    outcome.code = outcome.exited ? WEXITSTATUS(status) : WTERMSIG(status);
    return outcome;
}

}  // namespace quorvel
