/*
 * Checks writeFileAtomically. New files get umask-based modes, replaced files keep their modes and
 * links are written through. Refusals leave the old file and no other name, and a save killed
 * part-way leaves only its staging file beside the untouched original. Failures that need a user
 * without root's powers go through writeAsOrdinaryUser, which forks, drops to an unprivileged id
 * when run as root and passes the failure back over a pipe as text. Cases needing a small or
 * read-only disk mount a tmpfs, and are reported as skipped when mounting is not possible.
 */
#include "image_output/atomic_file.h"

#include "patterned_bytes.h"
#include "../support/skip_or_fail_on_ci.h"
#include "../support/tmpfs_mount.h"

#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <set>

#include <grp.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel {
namespace {

namespace fs = std::filesystem;

// A missing or unreadable file reads as an empty string rather than failing.
std::string contentOf(const std::string& path) {
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), {}};
}

// An ASSERT inside a void helper ends only this helper on failure, not the calling test.
void put(const std::string& path, const std::string& bytes) {
    std::ofstream file(path, std::ios::binary);
    ASSERT_TRUE(file << bytes) << path;
}

// Every name in the folder, hidden ones included.
std::set<std::string> namesIn(const std::string& folder) {
    std::set<std::string> names;
    // directory_iterator leaves out . and .., so a leftover staging file is the only extra name
    // that can appear.
    for (const auto& entry : fs::directory_iterator(folder)) names.insert(entry.path().filename().string());
    return names;
}

mode_t modeOf(const std::string& path) {
    struct stat info {};
    EXPECT_EQ(::stat(path.c_str(), &info), 0) << path;
    // 07777 keeps the setuid, setgid and sticky bits too, so a stray one would make the comparison
    // fail.
    return info.st_mode & 07777;
}

// The write made by a user who is not root, in a process of its own: root may write anywhere, whatever
// the permission bits say. Run by anyone else, the write is theirs.
std::optional<FileWriteFailure> writeAsOrdinaryUser(const std::string& path, const std::string& bytes) {
    int channel[2];
    if (::pipe(channel) != 0) return FileWriteFailure{errno, "no pipe"};
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(channel[0]);
        constexpr uid_t nobody = 65534;
        // Groups go first and the uid last, since after setuid a process without root can no
        // longer change its gid or groups; any failed drop exits with 2, which the parent turns
        // into a failure.
        if (::geteuid() == 0 && (::setgroups(0, nullptr) != 0 || ::setgid(nobody) != 0 || ::setuid(nobody) != 0)) {
            ::_exit(2);
        }
        const auto failure = writeFileAtomically(path, bytes);
        // On failure the answer is the code, a space and the reason; success sends nothing at all.
        const std::string answer = failure ? std::to_string(failure->code) + " " + failure->reason : "";
        const bool told = ::write(channel[1], answer.data(), answer.size()) == static_cast<ssize_t>(answer.size());
        ::_exit(told ? 0 : 3);
    }
    ::close(channel[1]);
    std::string answer;
    char buffer[256];
    // The parent's write end is already closed, so this loop ends at end-of-file once the child
    // exits; with it open, read would block forever.
    for (ssize_t got; (got = ::read(channel[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, static_cast<std::size_t>(got));
    ::close(channel[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    // A child killed by a signal or exiting non-zero reports code -1, which no case expects.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) return FileWriteFailure{-1, "the writing process failed"};
    if (answer.empty()) return std::nullopt;
    const std::size_t space = answer.find(' ');
    // Only the first space splits, so a reason containing spaces such as "The disk is full." is
    // kept whole.
    return FileWriteFailure{std::stoi(answer.substr(0, space)), answer.substr(space + 1)};
}

class AtomicFileTest : public ::testing::Test {
protected:
    // QTemporaryDir makes its folder for the owner alone; 0755 lets the child without root's
    // powers pass through to the case folders.
    AtomicFileTest() {
        // The ordinary user must reach the folders inside.
        ::chmod(scratch.path().toUtf8().constData(), 0755);
    }

    std::string folder(const std::string& name) const {
        const std::string path = scratch.path().toStdString() + "/" + name;
        // create_directory leaves an existing folder in place, so asking twice for one name is
        // harmless.
        fs::create_directory(path);
        return path;
    }

    QTemporaryDir scratch;
};

TEST_F(AtomicFileTest, WritesWholeFilesWithTheirModesAndThroughLinks) {
    const std::string here = folder("here");
    // With umask 027 a new file gets 0666 & ~027 = 0640; the previous umask is put back before the
    // link cases.
    const mode_t umaskBefore = ::umask(027);

    EXPECT_FALSE(writeFileAtomically(here + "/new.png", "new"));
    EXPECT_EQ(contentOf(here + "/new.png"), "new");
    EXPECT_EQ(modeOf(here + "/new.png"), 0640u);  // 0666 less the umask, not a temporary file's 0600

    put(here + "/shared.png", "old");
    ::chmod((here + "/shared.png").c_str(), 0664);
    // 100000 bytes replace three, and the existing 0664 survives the replacement even under the
    // 027 umask.
    EXPECT_FALSE(writeFileAtomically(here + "/shared.png", patternedBytes(100000, 1)));
    EXPECT_EQ(contentOf(here + "/shared.png"), patternedBytes(100000, 1));
    EXPECT_EQ(modeOf(here + "/shared.png"), 0664u);
    ::umask(umaskBefore);

    // Replacing through a link replaces the file it points at; the link stays.
    fs::create_symlink("shared.png", here + "/link.png");
    EXPECT_FALSE(writeFileAtomically(here + "/link.png", "through the link"));
    EXPECT_TRUE(fs::is_symlink(here + "/link.png"));
    EXPECT_EQ(contentOf(here + "/shared.png"), "through the link");

    // A taken name is kept, with its content.
    const auto taken = writeFileAtomically(here + "/new.png", "other", ExistingFile::keep);
    ASSERT_TRUE(taken);
    EXPECT_EQ(taken->code, EEXIST);
    EXPECT_EQ(contentOf(here + "/new.png"), "new");

    // No staging file or other name is left after the successful writes.
    EXPECT_EQ(namesIn(here), (std::set<std::string>{"new.png", "shared.png", "link.png"}));
}

// Each failure leaves the old file as it was and nothing beside it, and says why in plain words.
TEST_F(AtomicFileTest, FailuresLeaveTheOldFileAndSayWhy) {
    const std::string old = patternedBytes(20000, 7);
    const std::string replacement = patternedBytes(300000, 8);
    struct Case {
        const char* name;
        // Makes the place and returns the path written to; sets `skipped` where it cannot.
        std::function<std::string(const std::string& folder, std::string& skipped)> setUp;
        bool asOrdinaryUser;
        const char* reason;
    };
    // The mounts are held here so that each tmpfs outlives its case's setUp and remains until the
    // test ends.
    std::vector<std::unique_ptr<testing_support::TmpfsMount>> mounts;
    const auto onTmpfs = [&](const std::string& place, std::string& skipped) {
        // 128 KiB is 131072 bytes: the 20000-byte old file fits and the 300000-byte replacement
        // cannot, which is what makes the first case a full disk.
        mounts.push_back(std::make_unique<testing_support::TmpfsMount>(place, 128 * 1024));
        if (!mounts.back()->mounted()) skipped = mounts.back()->error();
        return mounts.back()->mounted();
    };
    const Case cases[] = {
        {"a full disk",
         [&](const std::string& place, std::string& skipped) {
             if (onTmpfs(place, skipped)) put(place + "/shot.png", old);
             return place + "/shot.png";
         },
         false, "The disk is full."},
        {"a read-only disk",
         [&](const std::string& place, std::string& skipped) {
             if (onTmpfs(place, skipped)) {
                 put(place + "/shot.png", old);
                 // Made read-only only after the old file is in place.
                 EXPECT_TRUE(mounts.back()->makeReadOnly());
             }
             return place + "/shot.png";
         },
         false, "The disk is read-only."},
        {"a folder of someone else's",
         [&](const std::string& place, std::string&) {
             // The folder becomes 0555 below, so the ordinary user can make no new name in it, a
             // staging file included.
             put(place + "/shot.png", old);
             ::chmod(place.c_str(), 0555);
             return place + "/shot.png";
         },
         true, "You don't have permission to save in this folder."},
        {"a file of someone else's in a folder open to all",
         [&](const std::string& place, std::string&) {
             // In a folder open to all without the sticky bit, rename needs no write permission on
             // the file it replaces, so only the file's own 0444 mode stands in the way here.
             put(place + "/shot.png", old);
             ::chmod((place + "/shot.png").c_str(), 0444);
             ::chmod(place.c_str(), 0777);
             return place + "/shot.png";
         },
         true, "You don't have permission to replace this file."},
        {"a folder that is gone",
         [&](const std::string& place, std::string&) {
             put(place + "/shot.png", old);
             // The old file exists, but the target names a subfolder that was never made.
             return place + "/gone/shot.png";
         },
         false, "The folder doesn't exist."},
        {"a name too long",
         [&](const std::string& place, std::string&) {
             put(place + "/shot.png", old);
             // 300 letters plus .png make a 304-byte name, past the 255 bytes a single name may
             // have on common Linux filesystems.
             return place + "/" + std::string(300, 'x') + ".png";
         },
         false, "The file name is too long."},
    };
    std::string skipped;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        // Each case gets its own folder, so a mount or mode left by one cannot reach the next.
        const std::string place = folder("case-" + std::to_string(i));
        std::string cannotRun;
        const std::string path = c.setUp(place, cannotRun);
        // A case whose setUp could not mount is collected and reported once after the loop.
        if (!cannotRun.empty()) {
            skipped += std::string(c.name) + ": " + cannotRun + "; ";
            continue;
        }
        // Cases whose refusal rests on permissions run in a child without root's powers; the
        // others call the writer directly.
        const auto failure = c.asOrdinaryUser ? writeAsOrdinaryUser(path, replacement) : writeFileAtomically(path, replacement);
        ASSERT_TRUE(failure);
        EXPECT_EQ(failure->reason, c.reason);
        EXPECT_EQ(contentOf(place + "/shot.png"), old);
        // Only the old name remains: the failed write removed any staging file it had made.
        EXPECT_EQ(namesIn(place), std::set<std::string>{"shot.png"});
        ::chmod(place.c_str(), 0755);
    }
    if (!skipped.empty()) QUORVEL_SKIP_OR_FAIL_ON_CI("not run: " + skipped);
}

// A save killed by SIGKILL on entering one of its system calls, in a process that writes through the
// same function: the old file stays whole, and only the hidden temporary file is left beside it.
TEST_F(AtomicFileTest, AKilledSaveLeavesTheOldFileWhole) {
    const QString strace = QStandardPaths::findExecutable("strace");
    if (strace.isEmpty()) QUORVEL_SKIP_OR_FAIL_ON_CI("strace is not installed (scripts/install-deps installs it)");
    const std::string old = patternedBytes(20000, 3);
    // strace's names of the calls: the first write, the flush to the disk, and the rename over the old file.
    int run = 0;
    // Each value is an strace system call set; the leading slash makes /^rename a regular
    // expression, so rename, renameat and renameat2 all match.
    for (const QString killedAt : {"write", "fdatasync", "/^rename"}) {
        SCOPED_TRACE(killedAt.toStdString());
        const std::string place = folder("killed-" + std::to_string(++run));
        put(place + "/shot.png", old);
        QProcess save;
        // -qq and -o /dev/null silence strace itself; the child writes 1000000 patterned bytes
        // with seed 4 over the 20000-byte old file and is sent SIGKILL on entering a call in the
        // set.
        save.start(strace, {"-qq", "-o", "/dev/null", "-e", QStringLiteral("inject=%1:signal=KILL").arg(killedAt),
                            QStringLiteral(QUORVEL_WRITE_FILE_CHILD), QString::fromStdString(place + "/shot.png"),
                            "1000000", "4"});
        ASSERT_TRUE(save.waitForFinished(60000));
        // CrashExit shows the child died from the signal rather than finishing the save or
        // reporting a failure.
        EXPECT_EQ(save.exitStatus(), QProcess::CrashExit) << save.readAllStandardError().toStdString();

        EXPECT_EQ(contentOf(place + "/shot.png"), old);
        std::set<std::string> names = namesIn(place);
        EXPECT_EQ(names.erase("shot.png"), 1u);
        // Exactly one other name must remain, whichever call the kill came at.
        ASSERT_EQ(names.size(), 1u);
        EXPECT_TRUE(names.begin()->starts_with(stagingFilePrefix)) << *names.begin();
    }
}

}  // namespace
}  // namespace quorvel
