// The built program at start: what killed runs left goes, a FIFO in the state folder holds nothing up,
// and a later start hands over with `quorvel` alone.
#include "app/handover_frame.h"
#include "app/single_instance.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr int patienceMs = 60'000;

// A private folder for one test, removed when it ends.
struct Scratch {
    Scratch() {
        std::string pattern = (fs::temp_directory_path() / "quorvel-test-XXXXXX").string();
        path = ::mkdtemp(pattern.data()) != nullptr ? pattern : std::string();
    }
    ~Scratch() {
        std::error_code ignored;
        fs::remove_all(path, ignored);
    }
    std::string operator/(const std::string& name) const { return path + "/" + name; }
    std::string path;
};

// The program started with `arguments` and this process's environment plus `extra`, which come first
// and so win; a name in `extra` without "=" removes that variable. Its standard output and error go to
// `output` + ".out" and ".err" when `output` is given.
class Program {
public:
    Program(const std::vector<std::string>& arguments, const std::vector<std::string>& extra,
            const std::string& program = QUORVEL_PROGRAM, const std::string& output = {}) {
        std::vector<std::string> environment;
        std::copy_if(extra.begin(), extra.end(), std::back_inserter(environment),
                     [](const std::string& variable) { return variable.find('=') != std::string::npos; });
        for (char** variable = environ; *variable != nullptr; ++variable) {
            const std::string_view name = std::string_view(*variable).substr(0, std::string_view(*variable).find('='));
            if (std::find(extra.begin(), extra.end(), name) == extra.end()) environment.emplace_back(*variable);
        }
        std::vector<char*> argv{const_cast<char*>(program.c_str())};
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        std::vector<char*> envp;
        for (std::string& variable : environment) envp.push_back(variable.data());
        envp.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        const std::string out = output.empty() ? "/dev/null" : output + ".out";
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (!output.empty()) {
            posix_spawn_file_actions_addopen(&actions, STDERR_FILENO, (output + ".err").c_str(),
                                             O_WRONLY | O_CREAT | O_TRUNC, 0600);
        }
        if (::posix_spawn(&pid_, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) pid_ = 0;
        posix_spawn_file_actions_destroy(&actions);
    }
    ~Program() {
        if (pid_ > 0) {
            ::kill(pid_, SIGKILL);
            ::waitpid(pid_, nullptr, 0);
        }
    }

    // Its exit status once it has ended, within the patience; nothing when it is still running.
    std::optional<int> exitStatus() {
        const int handle = static_cast<int>(::syscall(SYS_pidfd_open, pid_, 0));
        pollfd ended{handle, POLLIN, 0};
        const bool done = handle >= 0 && ::poll(&ended, 1, patienceMs) == 1;
        if (handle >= 0) ::close(handle);
        int status = 0;
        if (!done || ::waitpid(pid_, &status, 0) != pid_) return std::nullopt;
        pid_ = 0;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    }

    // Asks it to end, as a session does, and waits for it.
    std::optional<int> terminate() {
        ::kill(pid_, SIGTERM);
        return exitStatus();
    }

private:
    pid_t pid_ = 0;
};

// Whether `path` is gone within the patience, watching its folder rather than looking again and again.
bool goneSoon(const std::string& path) {
    const int watch = ::inotify_init1(IN_CLOEXEC);
    if (watch < 0 || ::inotify_add_watch(watch, fs::path(path).parent_path().c_str(), IN_DELETE | IN_MOVED_FROM) < 0)
        return false;
    bool gone = false;
    for (int round = 0; !(gone = !fs::exists(fs::symlink_status(path))) && round < 1000; ++round) {
        pollfd event{watch, POLLIN, 0};
        if (::poll(&event, 1, patienceMs) != 1) break;
        char buffer[4096];
        (void)!::read(watch, buffer, sizeof buffer);
    }
    ::close(watch);
    return gone;
}

// What killed runs leave: their folder in the temporary folder, and a journal entry being written.
struct Leftovers {
    explicit Leftovers(const Scratch& scratch)
        : folder(scratch / "tmp/qvl-files-Ab12Cd"),
          journal(scratch / "state/quorvel/change-1.journal.0F1E2D3C-4B5A-4978-8695-A4B3C2D1E0F9.tmp") {
        fs::create_directories(folder);
        std::ofstream(folder + "/files.txt") << "/photo.jpg";
        fs::create_directories(fs::path(journal).parent_path());
        std::ofstream(journal) << "quorvel date change 1\n";
    }
    std::string folder;
    std::string journal;
};

class ProgramStartTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const char* folder : {"tmp", "state", "runtime"}) fs::create_directory(scratch / folder);
        fs::permissions(scratch / "runtime", fs::perms::owner_all);
        std::ofstream(scratch / "file.txt") << "content";
    }

    Scratch scratch;
    // A runtime folder of its own, so that no other Quorvel takes what it is handed.
    const std::vector<std::string> environment{"TMPDIR=" + scratch / "tmp", "XDG_STATE_HOME=" + scratch / "state",
                                               "XDG_RUNTIME_DIR=" + scratch / "runtime"};
};

TEST_F(ProgramStartTest, DateCommandsRemoveWhatKilledRunsLeft) {
    const std::vector<std::string> commands[] = {
        {"--undo-date-change"},
        {"--shift-dates", "--dry-run", "--days", "1", scratch / "file.txt"},
    };
    for (const auto& arguments : commands) {
        SCOPED_TRACE(arguments.front());
        const Leftovers left(scratch);
        Program program(arguments, environment);
        ASSERT_TRUE(program.exitStatus().has_value());
        EXPECT_FALSE(fs::exists(left.folder));
        EXPECT_FALSE(fs::exists(left.journal));
    }
}

TEST_F(ProgramStartTest, TheTrayApplicationRemovesWhatKilledRunsLeft) {
    const Leftovers left(scratch);
    Program program({}, environment);
    EXPECT_TRUE(goneSoon(left.folder));
    EXPECT_TRUE(goneSoon(left.journal));
    EXPECT_TRUE(program.terminate().has_value());
}

// A FIFO named like the newest journal entry: opening it to read would wait for a writer for ever.
TEST_F(ProgramStartTest, AFifoInTheStateFolderDoesNotHoldUpUndo) {
    fs::create_directories(scratch / "state/quorvel");
    ASSERT_EQ(::mkfifo((scratch / "state/quorvel/change-99999999999999999999.000000000-fifo.journal").c_str(), 0600), 0);
    Program program({"--undo-date-change"}, environment);
    EXPECT_EQ(program.exitStatus(), 1);  // nothing to undo
}

// `quorvel` copied alone, without the rest of the program it loads: a later start needs nothing more,
// not even a display. A first start does, and says what is missing.
TEST_F(ProgramStartTest, ALaterStartHandsOverWithQuorvelAlone) {
    const std::string alone = scratch / "quorvel";
    fs::copy_file(QUORVEL_PROGRAM, alone);
    std::vector<std::string> noDisplay = environment;
    noDisplay.insert(noDisplay.end(), {"DISPLAY=:93517", "WAYLAND_DISPLAY=/nonexistent/wayland-93517"});
    {
        quorvel::SingleInstance primary(scratch / "runtime");
        ASSERT_EQ(primary.claim({"/", {}}), quorvel::SingleInstance::Outcome::primary);
        Program later({"--capture", "region", "two words"}, noDisplay, alone);
        pollfd incoming{primary.listener(), POLLIN, 0};
        ASSERT_EQ(::poll(&incoming, 1, patienceMs), 1);
        const int connection = ::accept4(primary.listener(), nullptr, nullptr, SOCK_CLOEXEC);
        quorvel::HandoverFrameReader reader;
        char buffer[4096];
        ssize_t count = 0;
        while (reader.feed({buffer, static_cast<std::size_t>(count)}) == quorvel::HandoverFrameReader::State::incomplete &&
               (count = ::read(connection, buffer, sizeof buffer)) > 0) {
        }
        ::close(connection);
        ASSERT_TRUE(reader.handover().has_value());
        EXPECT_EQ(*reader.handover(), (quorvel::Handover{fs::current_path().string(), {"--capture", "region", "two words"}}));
        EXPECT_EQ(later.exitStatus(), 0);
    }
    Program first({}, noDisplay, alone);
    EXPECT_EQ(first.exitStatus(), 1);
}

std::string contentOf(const std::string& path) {
    std::ostringstream content;
    content << std::ifstream(path).rdbuf();
    return content.str();
}

// `quorvel` alone, with no display and a running Quorvel beside it: --help prints the README's modes
// and reaches neither the toolkit nor that Quorvel; an unknown option is refused the same way.
TEST_F(ProgramStartTest, HelpAndUnknownOptionsNeedNoDisplayAndNoRunningQuorvel) {
    const std::string alone = scratch / "quorvel";
    fs::copy_file(QUORVEL_PROGRAM, alone);
    std::vector<std::string> noDisplay = environment;
    noDisplay.insert(noDisplay.end(), {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"});
    quorvel::SingleInstance primary(scratch / "runtime");
    ASSERT_EQ(primary.claim({"/", {}}), quorvel::SingleInstance::Outcome::primary);
    struct Case {
        std::vector<std::string> arguments;
        int status;
        // Whether the usage goes to standard output, else to standard error.
        bool toOutput;
        std::string firstLine;
    };
    const Case cases[] = {
        {{"--help"}, 0, true, "Usage:"},
        {{"--capture", "region", "-h"}, 0, true, "Usage:"},
        {{"--bogus"}, 2, false, "quorvel: unknown option --bogus"},
        {{"/", "-platform", "xcb"}, 2, false, "quorvel: unknown option -platform"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.arguments.front());
        Program program(c.arguments, noDisplay, alone, scratch / "usage");
        EXPECT_EQ(program.exitStatus(), c.status);
        const std::string usage = contentOf(scratch / (c.toOutput ? "usage.out" : "usage.err"));
        EXPECT_EQ(usage.substr(0, usage.find('\n')), c.firstLine);
        EXPECT_EQ(contentOf(scratch / (c.toOutput ? "usage.err" : "usage.out")), "");
        for (const char* line : {"\n  quorvel\n      the tray application\n",
                                 "\n  quorvel --capture region, screen or window\n",
                                 "\n  quorvel --help or -h\n      prints this table and exits with 0\n"}) {
            EXPECT_NE(usage.find(line), std::string::npos) << line << " is missing from:\n" << usage;
        }
        pollfd incoming{primary.listener(), POLLIN, 0};
        EXPECT_EQ(::poll(&incoming, 1, 0), 0) << "it reached the running Quorvel";
    }
}

}  // namespace
