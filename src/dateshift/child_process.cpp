#include "child_process.h"

#include <array>
#include <cerrno>
#include <cstring>
#include <initializer_list>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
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

// Makes `fd` the child's `target`; the copy loses close-on-exec, so only these ends reach the program.
bool handOn(int fd, int target) {
    if (fd == target) return ::fcntl(fd, F_SETFD, 0) == 0;
    return ::dup2(fd, target) >= 0;
}

// In the child, between fork and exec: only calls that are safe there, since the parent may run
// other threads. The child is sent SIGINT when the thread that started it ends, which happens only
// once it has waited for the child, or when the whole program is killed: ExifTool then finishes
// the file it is copying in place, removes its temporary file and stops, instead of going on
// with files whose dates the killed program would never have set.
[[noreturn]] void startChild(const std::string& executable, const std::vector<char*>& argv, const std::string& workingDirectory,
                             pid_t parent, int outputEnd, int errorEnd, int reportEnd) {
    ::prctl(PR_SET_PDEATHSIG, SIGINT);
    // The parent may have died before the line above.
    if (::getppid() != parent) ::_exit(127);
    // Neither a blocked nor an inherited ignored SIGINT may keep that signal from the child.
    struct sigaction standard {};
    standard.sa_handler = SIG_DFL;
    ::sigaction(SIGINT, &standard, nullptr);
    sigset_t none;
    ::sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (handOn(outputEnd, STDOUT_FILENO) && handOn(errorEnd, STDERR_FILENO) && ::chdir(workingDirectory.c_str()) == 0) {
        ::execve(executable.c_str(), argv.data(), environ);
    }
    const int code = errno;
    [[maybe_unused]] const ssize_t reported = ::write(reportEnd, &code, sizeof code);
    ::_exit(127);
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

    // The child tells through this pipe why it could not start; a successful exec closes it.
    Pipe startReport;
    if (auto failure = openPipe(startReport)) {
        outcome.startError = failure;
        return outcome;
    }
    const pid_t parent = ::getpid();
    const pid_t pid = ::fork();
    if (pid < 0) {
        outcome.startError = PosixError{errno, std::strerror(errno)};
        return outcome;
    }
    if (pid == 0) {
        startChild(executable, argv, workingDirectory, parent, output.writeEnd.get(), error.writeEnd.get(),
                   startReport.writeEnd.get());
    }
    startReport.writeEnd.reset();
    int startErrno = 0;
    ssize_t got = 0;
    while ((got = ::read(startReport.readEnd.get(), &startErrno, sizeof startErrno)) < 0 && errno == EINTR) {
    }
    if (got == static_cast<ssize_t>(sizeof startErrno)) {
        waitFor(pid);
        outcome.startError = PosixError{startErrno, std::strerror(startErrno)};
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
