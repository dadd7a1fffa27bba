// Which folder holds the lock, the socket and selection files, with folders made by another user.
#include "dateshift/scratch_folder.h"
#include "finder_extension/runtime_folder.h"
#include "../support/skip_or_fail_on_ci.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

namespace quorvel {
namespace {

// A user id other than the tester's, given to folders with chown, which only works when running as
// root.
constexpr uid_t anotherUser = 65534;

class RuntimeFolderTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_FALSE(scratch.path().empty()); }

    // A folder with the mode and owner given, under the scratch folder.
    std::string folder(const std::string& name, mode_t mode, uid_t owner) const {
        // mkdir's mode is narrowed by the umask, so the exact mode is set afterwards with chmod;
        // the owner is changed only when it differs, since that needs root.
        const std::string path = scratch / name;
        EXPECT_EQ(mkdir(path.c_str(), 0700), 0);
        EXPECT_EQ(chmod(path.c_str(), mode), 0);
        if (owner != geteuid()) {
            EXPECT_EQ(chown(path.c_str(), owner, static_cast<gid_t>(-1)), 0);
        }
        return path;
    }
    // The fallback expected when XDG_RUNTIME_DIR is refused: quorvel-<effective uid> under the
    // TMPDIR these tests set to scratch/tmp.
    std::string ownFallback() const { return scratch / ("tmp/quorvel-" + std::to_string(geteuid())); }

    ScratchFolder scratch;
};

TEST_F(RuntimeFolderTest, XdgRuntimeDirIsTakenOnlyWhenOursAndClosedToWriters) {
    // TMPDIR points into the scratch folder, so any fallback folder is made there and removed with
    // it.
    ASSERT_EQ(mkdir((scratch / "tmp").c_str(), 0755), 0);
    ScopedEnvironment temporary("TMPDIR", scratch / "tmp");
    struct Case {
        const char* what;
        mode_t mode;
        bool anotherUsers;
        bool taken;
    };
    // A runtime folder is taken only when owned by the tester and with no write bit for group or
    // others; read and search bits for others (0755) are allowed.
    const Case cases[] = {
        {"ours, 0700", 0700, false, true},
        {"ours, readable by all", 0755, false, true},
        {"ours, writable by the group", 0770, false, false},
        {"ours, writable by everybody", 0777, false, false},
        {"another user's, as after su", 0700, true, false},
    };
    int index = 0;
    for (const Case& c : cases) {
        // Giving a folder to another user needs root, so without root that case is skipped and the
        // rest still run.
        if (c.anotherUsers && geteuid() != 0) {
            std::cout << "skipped \"" << c.what << "\": making another user's folder needs root\n";
            continue;
        }
        const std::string runtime = folder("runtime" + std::to_string(index++), c.mode, c.anotherUsers ? anotherUser : geteuid());
        ScopedEnvironment environment("XDG_RUNTIME_DIR", runtime);
        const RuntimeFolder chosen = chooseRuntimeFolder();
        EXPECT_EQ(chosen.path, c.taken ? runtime : ownFallback()) << c.what;
        // When XDG_RUNTIME_DIR is refused, the fallback must have been made, with mode exactly
        // 0700; lstat inspects the entry itself without following a link.
        if (!c.taken) {
            struct stat info {};
            ASSERT_EQ(lstat(ownFallback().c_str(), &info), 0);
            EXPECT_EQ(info.st_mode & 0777, 0700u) << c.what;
        }
    }
}

TEST_F(RuntimeFolderTest, AFallbackFolderMadeByAnotherUserIsRefusedWithTheReason) {
    // Reported as a skip locally or as a failure on CI when not running as root.
    if (geteuid() != 0) QUORVEL_SKIP_OR_FAIL_ON_CI("making another user's folder needs root");
    // Writable by everybody, like a shared temporary folder, where another user can make the
    // fallback name first.
    ASSERT_EQ(mkdir((scratch / "tmp").c_str(), 0777), 0);
    ScopedEnvironment temporary("TMPDIR", scratch / "tmp");
    // An empty XDG_RUNTIME_DIR sends the choice straight to the fallback.
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", "");
    // Made first by her, in a temporary folder everybody may write to.
    ASSERT_EQ(mkdir(ownFallback().c_str(), 0700), 0);
    ASSERT_EQ(chown(ownFallback().c_str(), anotherUser, anotherUser), 0);

    const RuntimeFolder chosen = chooseRuntimeFolder();
    EXPECT_EQ(chosen.path, std::nullopt);
    // No folder is chosen, and the problem text names the folder and why it was refused.
    EXPECT_NE(chosen.problem.find(ownFallback() + " belongs to another user"), std::string::npos) << chosen.problem;
}

TEST_F(RuntimeFolderTest, AFallbackThatIsNotAPrivateFolderIsRefused) {
    ASSERT_EQ(mkdir((scratch / "tmp").c_str(), 0755), 0);
    ScopedEnvironment temporary("TMPDIR", scratch / "tmp");
    ScopedEnvironment runtime("XDG_RUNTIME_DIR", "");
    // A symbolic link in place of the fallback is refused even though it points at a real folder.
    ASSERT_EQ(symlink(scratch.path().c_str(), ownFallback().c_str()), 0);
    EXPECT_EQ(chooseRuntimeFolder().problem, ownFallback() + " is not a folder");
    ASSERT_EQ(unlink(ownFallback().c_str()), 0);
    ASSERT_EQ(mkdir(ownFallback().c_str(), 0755), 0);
    // chmod after mkdir because the umask could narrow mkdir's mode; unlike an XDG_RUNTIME_DIR, a
    // fallback with mode 0755 is refused as open to other users.
    ASSERT_EQ(chmod(ownFallback().c_str(), 0755), 0);
    EXPECT_EQ(chooseRuntimeFolder().problem, ownFallback() + " is open to other users");
}

}  // namespace
}  // namespace quorvel
