#include "dateshift/date_shift_engine.h"
#include "dateshift/leftovers.h"
#include "dateshift/temporary_files.h"
#include "media_fixtures.h"
#include "scratch_folder.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <set>

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// Stands in for ExifTool: makes the temporary copy of every file it is given, as ExifTool does;
// for a "copied" file it has also copied it back, for a "cut" one it was cut short while copying
// back. Then it says so through the FIFO named in QUORVEL_TEST_READY and waits to be killed.
constexpr const char* standIn = R"(
my %a; for my $i (0 .. $#ARGV - 1) { $a{$ARGV[$i]} = $ARGV[$i + 1]; }
open(my $in, '<', $a{'-@'}) or die;
for my $name (map { chomp; $_ } <$in>) {
    next if $name eq '-execute';
    my $new = "new bytes of $name";
    open(my $t, '>', "${name}_exiftool_tmp") or die; print $t $new; close $t;
    if ($name =~ /copied/) { open(my $p, '>', $name) or die; print $p $new; close $p; }
    if ($name =~ /cut/) { open(my $p, '+<', $name) or die; print $p substr($new, 0, 3); close $p; }
}
open(my $ready, '>', $ENV{QUORVEL_TEST_READY}) or die; print $ready "ready\n"; close $ready;
select(undef, undef, undef, undef);
)";

std::string contentOf(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), {}};
}

std::set<std::string> entriesStartingWith(const std::string& folder, const std::string& prefix) {
    std::set<std::string> names;
    for (const auto& entry : fs::directory_iterator(folder)) {
        if (entry.path().filename().string().starts_with(prefix)) names.insert(entry.path().string());
    }
    return names;
}

// Waits until the file system's clock has moved past the change time of `path`, so that what is
// written from now on is seen as written later.
void waitForTheClockToPass(const std::string& path, const std::string& probe) {
    struct stat reference {};
    ASSERT_EQ(::stat(path.c_str(), &reference), 0);
    for (struct stat now {};;) {
        writeText(probe, "tick");
        ASSERT_EQ(::stat(probe.c_str(), &now), 0);
        if (now.st_ctim.tv_sec != reference.st_ctim.tv_sec || now.st_ctim.tv_nsec != reference.st_ctim.tv_nsec) return;
    }
}

// A run of ours in a process of its own (and its own process group, with its stand-in ExifTool),
// stopped while ExifTool works.
class RunInProgress {
public:
    RunInProgress(const std::vector<std::string>& paths, const std::string& script, const std::string& fifo) {
        const int ready = ::open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        pid = ::fork();
        if (pid == 0) {
            ::setpgid(0, 0);
            ::setenv("QUORVEL_TEST_READY", fifo.c_str(), 1);
            DateShiftEngine::runExifShift(paths, "0:0:1 0:0:0", script);
            ::_exit(0);
        }
        pollfd watched{ready, POLLIN, 0};
        runStarted = pid > 0 && ::poll(&watched, 1, 60'000) == 1;
        ::close(ready);
    }
    ~RunInProgress() { kill(); }

    bool started() const { return runStarted; }
    // SIGKILL to the run and its ExifTool; returns once the run has ended.
    void kill() {
        if (pid <= 0) return;
        ::kill(-pid, SIGKILL);
        ::kill(pid, SIGKILL);  // should it not have made its group yet
        ::waitpid(pid, nullptr, 0);
        pid = 0;
    }

private:
    pid_t pid = 0;
    bool runStarted = false;
};

class LeftoversTest : public ::testing::Test {
protected:
    void SetUp() override {
        for (const std::string& folder : {temporary, state, photos}) fs::create_directory(folder);
        writeText(script, standIn);
        ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    }

    std::string photo(const std::string& name) {
        const std::string path = photos + "/" + name;
        writeText(path, "old bytes of " + name);
        return path;
    }

    ScratchFolder scratch;
    const std::string temporary = scratch / "tmp";
    const std::string state = scratch / "state";
    const std::string photos = scratch / "photos";
    const std::string script = scratch / "exiftool";
    const std::string fifo = scratch / "ready";
    ScopedEnvironment tmpdir{"TMPDIR", temporary};
    ScopedEnvironment stateHome{"XDG_STATE_HOME", state};
};

TEST_F(LeftoversTest, WhatAKilledRunLeftGoesAndWhatIsLiveOrNotOursStays) {
    const std::string plain = photo("plain.jpg"), copied = photo("copied.jpg"), cut = photo("cut.jpg"),
                      gone = photo("gone.jpg"), linked = photo("linked.jpg"), theirs = photo("theirs.jpg"),
                      awkward = photo("line\nfeed.jpg"), live = photo("live.jpg"), other = photo("other.jpg");
    const std::string tmp = "_exiftool_tmp";
    writeText(other + tmp, "someone else's");
    waitForTheClockToPass(other + tmp, scratch / "probe");

    RunInProgress killed({plain, copied, cut, gone, linked, theirs, awkward}, script, fifo);
    ASSERT_TRUE(killed.started());
    const std::set<std::string> killedFolders = entriesStartingWith(temporary, "qvl-files-");
    const std::set<std::string> killedRecords = entriesStartingWith(state + "/quorvel", "exiftool-run-");
    ASSERT_EQ(killedFolders.size(), 1u);
    ASSERT_EQ(killedRecords.size(), 1u);
    killed.kill();
    for (const std::string& file : {plain, copied, cut, gone, linked, theirs}) ASSERT_TRUE(fs::exists(file + tmp)) << file;
    // What the user or others did since.
    fs::remove(gone);
    fs::remove(linked + tmp);
    fs::create_symlink(plain, linked + tmp);
    const bool asRoot = ::geteuid() == 0;
    if (asRoot) {
        ASSERT_EQ(::chown((theirs + tmp).c_str(), 65534, 65534), 0);
    }

    RunInProgress running({live}, script, fifo);
    ASSERT_TRUE(running.started());
    // The half-written record of a date change, from a writer killed and from one at work.
    const std::string abandonedJournal = state + "/quorvel/change-1.journal." + newUuidText() + ".tmp";
    const std::string writtenJournal = state + "/quorvel/change-2.journal." + newUuidText() + ".tmp";
    writeText(abandonedJournal, "quorvel date change 1\n");
    writeText(writtenJournal, "quorvel date change 1\n");
    const int writer = ::open(writtenJournal.c_str(), O_RDONLY | O_CLOEXEC);
    ASSERT_EQ(::flock(writer, LOCK_EX), 0);
    // FIFOs named like what is removed must neither be opened for good nor removed.
    const std::string fifos[] = {state + "/quorvel/exiftool-run-fifo.list", state + "/quorvel/x." + newUuidText() + ".tmp"};
    for (const std::string& path : fifos) ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);

    removeLeftoversOfKilledRuns();

    const struct {
        std::string path;
        bool stays;
    } expectations[] = {
        {*killedFolders.begin(), false},
        {*killedRecords.begin(), false},
        {plain + tmp, false},            // the photo was never written to
        {copied + tmp, false},           // the photo holds the same bytes
        {cut + tmp, true},               // the only whole copy
        {gone + tmp, true},              // no photo beside it any longer
        {linked + tmp, true},            // a link: never followed, never ours
        {theirs + tmp, asRoot},          // another user's as root; our own otherwise
        {other + tmp, true},             // never listed
        {live + tmp, true},              // its run is still at work
        {abandonedJournal, false},
        {writtenJournal, true},
        {fifos[0], true},
        {fifos[1], true},
    };
    for (const auto& e : expectations) EXPECT_EQ(fs::exists(fs::symlink_status(e.path)), e.stays) << e.path;
    EXPECT_EQ(contentOf(plain), "old bytes of plain.jpg");
    EXPECT_EQ(contentOf(other + tmp), "someone else's");
    EXPECT_EQ(entriesStartingWith(temporary, "qvl-files-").size(), 1u);
    EXPECT_EQ(entriesStartingWith(state + "/quorvel", "exiftool-run-").size(), 2u);  // the live run's and the FIFO

    // Once the live run is killed too, its leftovers go the next time.
    running.kill();
    ::close(writer);
    removeLeftoversOfKilledRuns();
    EXPECT_FALSE(fs::exists(live + tmp));
    EXPECT_FALSE(fs::exists(writtenJournal));
    EXPECT_TRUE(entriesStartingWith(temporary, "qvl-files-").empty());
    EXPECT_EQ(entriesStartingWith(state + "/quorvel", "exiftool-run-"), std::set<std::string>{fifos[0]});
}

}  // namespace
}  // namespace quorvel
