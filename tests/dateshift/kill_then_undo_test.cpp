// The real program, killed at chosen moments of a date change or of its undo, and then
// `quorvel --undo-date-change`: every file ends with the dates it had before, to the nanosecond,
// its embedded date back, and no ExifTool outlives the killed program.
#include "dateshift/date_change_journal.h"
#include "dateshift/date_shift_engine.h"
#include "media_fixtures.h"
#include "scratch_folder.h"
#include "../support/skip_or_fail_on_ci.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <dirent.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/inotify.h>
#include <sys/syscall.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

namespace quorvel {
namespace {

constexpr int photoCount = 24;
constexpr int patienceMs = 60000;
constexpr std::int64_t day = 86400;

std::string photoName(int i) { return "p" + std::string(i < 10 ? "0" : "") + std::to_string(i) + ".jpg"; }

// glibc 2.36 declares pidfd_open without C linkage, so the call is made directly.
int pidfdOpen(pid_t pid) { return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0)); }

// Waits for a process that may not be ours to wait on; false when it is still there after the patience.
bool waitForEnd(pid_t pid) {
    const int fd = pidfdOpen(pid);
    if (fd < 0) return true;  // already gone
    pollfd ended{fd, POLLIN, 0};
    const bool over = ::poll(&ended, 1, patienceMs) == 1;
    ::close(fd);
    return over;
}

// Ends our own child, within the patience; its wait status, or -1 when it would not end.
int reap(pid_t pid) {
    if (!waitForEnd(pid)) return -1;
    int status = 0;
    return ::waitpid(pid, &status, 0) == pid ? status : -1;
}

// The processes whose parent is this test; a child left by a killed child comes here.
std::vector<pid_t> ourChildren() {
    std::vector<pid_t> children;
    DIR* processes = ::opendir("/proc");
    while (const dirent* entry = ::readdir(processes)) {
        const pid_t pid = std::atoi(entry->d_name);
        if (pid <= 0) continue;
        std::ifstream stat("/proc/" + std::string(entry->d_name) + "/stat");
        std::string line;
        std::getline(stat, line);
        // The fields after the command, which is in brackets and may hold anything.
        std::istringstream after(line.substr(line.rfind(')') + 1));
        char state = 0;
        pid_t parent = 0;
        if (after >> state >> parent && parent == ::getpid()) children.push_back(pid);
    }
    ::closedir(processes);
    return children;
}

// What the test kills, and when.
enum class Stage { shift, undo };
enum class KillAt {
    firstFileDates,    // as the first file's own dates are about to be set
    thirdFileDates,    // as the third file's are: the first two are done
    exiftoolStarting,  // as the program starts ExifTool
    exiftoolAtWork,    // while ExifTool rewrites the third photo, the first two done
};

struct KillCase {
    const char* name;
    bool embedded;
    Stage killed;
    KillAt at;
};

void PrintTo(const KillCase& c, std::ostream* out) { *out << c.name; }

// The system call the killing is tied to, where strace kills the program; nothing where the test does.
std::vector<std::string> straceKilling(KillAt at) {
    // Two dates per file (modified and accessed) are set with one call each.
    const auto atCall = [](const char* call, int number) {
        return std::vector<std::string>{"strace", "-qq", "-o", "/dev/null", "-e", std::string("trace=") + call, "-e",
                                        std::string("inject=") + call + ":signal=SIGKILL:when=" + std::to_string(number), "--"};
    };
    switch (at) {
    case KillAt::firstFileDates:
        return atCall("utimensat", 1);
    case KillAt::thirdFileDates:
        return atCall("utimensat", 5);
    case KillAt::exiftoolStarting:
        return atCall("clone,clone3,fork,vfork", 1);
    case KillAt::exiftoolAtWork:
        return {};
    }
    return {};
}

class KillThenUndoTest : public ::testing::TestWithParam<KillCase> {
protected:
    static void SetUpTestSuite() {
        photoFolder = new ScratchFolder;
        const std::string photo = *photoFolder / "photo.jpg";
        if (!makeImage(photo)) return;
        writeExif(photo, {{"Exif.Photo.DateTimeOriginal", "2020:02:02 02:02:00"}});
        taken = DateShiftEngine::readExifDate(photo);
    }
    static void TearDownTestSuite() {
        delete photoFolder;
        photoFolder = nullptr;
    }

    void SetUp() override { ::prctl(PR_SET_CHILD_SUBREAPER, 1); }
    void TearDown() override { ::prctl(PR_SET_CHILD_SUBREAPER, 0); }

    static Timestamp modifiedBefore(int i) { return {1700000000 + i * 1000, 123456789 + i}; }
    static Timestamp accessedBefore(int i) { return {1600000000 + i, 987654321 - i}; }

    void makePhotos() {
        std::filesystem::create_directory(photos);
        for (int i = 1; i <= photoCount; ++i) {
            const std::string path = photos + "/" + photoName(i);
            std::filesystem::copy_file(*photoFolder / "photo.jpg", path);
            ASSERT_TRUE(setDates(path, modifiedBefore(i), accessedBefore(i)));
            paths.push_back(path);
        }
    }

    std::vector<std::string> shiftArguments() const {
        std::vector<std::string> arguments{QUORVEL_PROGRAM, "--shift-dates", "--days", "1"};
        if (!GetParam().embedded) arguments.insert(arguments.end(), {"--modified", "--accessed"});
        arguments.insert(arguments.end(), paths.begin(), paths.end());
        return arguments;
    }

    pid_t start(const std::vector<std::string>& arguments) {
        std::vector<char*> argv;
        for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
        argv.push_back(nullptr);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, output.c_str(), O_WRONLY | O_CREAT | O_APPEND, 0600);
        posix_spawn_file_actions_adddup2(&actions, STDOUT_FILENO, STDERR_FILENO);
        pid_t pid = -1;
        const int failed = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
        posix_spawn_file_actions_destroy(&actions);
        return failed == 0 ? pid : -1;
    }

    // Runs the program to its end; its exit status.
    int run(const std::vector<std::string>& arguments) {
        const int status = reap(start(arguments));
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }

    // Runs the program and kills it at the case's moment; true when it was killed there.
    bool runKilled(const std::vector<std::string>& arguments) {
        const std::vector<std::string> strace = straceKilling(GetParam().at);
        if (!strace.empty()) {
            std::vector<std::string> traced = strace;
            traced.insert(traced.end(), arguments.begin(), arguments.end());
            const int status = reap(start(traced));
            return WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
        }
        // ExifTool writes each photo's new form beside it first, and works in the order given.
        const int watch = ::inotify_init1(IN_CLOEXEC);
        ::inotify_add_watch(watch, photos.c_str(), IN_CREATE);
        const pid_t pid = start(arguments);
        const bool atWork = waitForCreation(watch, photoName(3) + "_exiftool_tmp", pid);
        ::close(watch);
        ::kill(pid, SIGKILL);
        const int status = reap(pid);
        return atWork && WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL;
    }

    // Waits until `name` is made in the watched folder; false when the program ends first or the patience runs out.
    static bool waitForCreation(int watch, const std::string& name, pid_t program) {
        const int programFd = pidfdOpen(program);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patienceMs);
        bool seen = false;
        while (!seen && std::chrono::steady_clock::now() < deadline) {
            pollfd watched[2] = {{watch, POLLIN, 0}, {programFd, POLLIN, 0}};
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (::poll(watched, 2, static_cast<int>(left.count())) <= 0 || (watched[1].revents & POLLIN)) break;
            alignas(inotify_event) char events[4096];
            const ssize_t got = ::read(watch, events, sizeof events);
            for (ssize_t at = 0; at < got;) {
                const auto* event = reinterpret_cast<const inotify_event*>(events + at);
                seen = seen || (event->len > 0 && name == event->name);
                at += static_cast<ssize_t>(sizeof(inotify_event) + event->len);
            }
        }
        ::close(programFd);
        return seen;
    }

    ScratchFolder folder;
    ScopedEnvironment state{"XDG_STATE_HOME", folder / "state"};
    const std::string photos = folder / "photos";
    const std::string output = folder / "output.txt";
    std::vector<std::string> paths;

    static inline ScratchFolder* photoFolder = nullptr;
    static inline std::optional<Timestamp> taken;
};

TEST_P(KillThenUndoTest, UndoPutsEveryFileBackExactly) {
    const KillCase& c = GetParam();
    const std::optional<std::string> exiftool = DateShiftEngine::resolvedExiftoolPath();
    std::string missing;
    if (!taken) missing = "ffmpeg could not make the photo";
    if (c.embedded && !exiftool) missing = "no ExifTool installed (libimage-exiftool-perl)";
    if (!straceKilling(c.at).empty() && std::system("strace -V >/dev/null 2>&1") != 0) missing = "no strace installed";
    if (!missing.empty()) QUORVEL_SKIP_OR_FAIL_ON_CI(missing);
    makePhotos();
    const std::vector<std::string> undo{QUORVEL_PROGRAM, "--undo-date-change"};

    if (c.killed == Stage::shift) {
        ASSERT_TRUE(runKilled(shiftArguments())) << "not killed where meant";
    } else {
        ASSERT_EQ(run(shiftArguments()), 0);
        ASSERT_TRUE(runKilled(undo)) << "not killed where meant";
    }
    // An ExifTool the killed program started has come here; it must stop, and soon.
    for (const pid_t left : ourChildren()) EXPECT_NE(reap(left), -1) << "a child of the killed program lives on";
    if (c.at == KillAt::exiftoolAtWork) {
        // It stopped where it was, instead of going on through the list.
        const std::optional<Timestamp> last = DateShiftEngine::readExifDate(paths.back());
        EXPECT_EQ(last, c.killed == Stage::shift ? taken : taken->plusSeconds(day));
    }

    EXPECT_EQ(run(undo), 0);
    for (int i = 1; i <= photoCount; ++i) {
        const std::string& path = paths[i - 1];
        EXPECT_EQ(statDates(path).modified, modifiedBefore(i)) << path;
        EXPECT_EQ(statDates(path).accessed, accessedBefore(i)) << path;
        EXPECT_EQ(DateShiftEngine::readExifDate(path), taken) << path;
    }
    EXPECT_FALSE(DateChangeJournal().newest()) << "the change is done with";
    if (HasFailure()) {
        std::ifstream said(output);
        std::cerr << "The program said:\n" << std::string(std::istreambuf_iterator<char>(said), {});
    }
}

INSTANTIATE_TEST_SUITE_P(
    KillPoints, KillThenUndoTest,
    ::testing::Values(KillCase{"FileDatesShiftKilledAtTheFirstFile", false, Stage::shift, KillAt::firstFileDates},
                      KillCase{"FileDatesShiftKilledAtTheThirdFile", false, Stage::shift, KillAt::thirdFileDates},
                      KillCase{"EmbeddedShiftKilledAsExifToolStarts", true, Stage::shift, KillAt::exiftoolStarting},
                      KillCase{"EmbeddedShiftKilledWhileExifToolWorks", true, Stage::shift, KillAt::exiftoolAtWork},
                      KillCase{"EmbeddedShiftKilledAfterExifToolAtTheThirdFile", true, Stage::shift, KillAt::thirdFileDates},
                      KillCase{"UndoKilledWhileExifToolWorks", true, Stage::undo, KillAt::exiftoolAtWork},
                      KillCase{"UndoKilledAtTheThirdFile", true, Stage::undo, KillAt::thirdFileDates}),
    [](const ::testing::TestParamInfo<KillCase>& info) { return std::string(info.param.name); });

}  // namespace
}  // namespace quorvel
