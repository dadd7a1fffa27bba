// Selection files: what the writer leaves, and what the reader refuses to read or remove, since any web
// page can open a URL naming a file.
#include "dateshift/scratch_folder.h"
#include "finder_extension/selection_file.h"
#include "finder_test_support.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <functional>

namespace quorvel {
namespace {

// Paths with shell and URL punctuation, a newline, non-ASCII letters, an empty string and a
// folder: each must come back unchanged and in its place after the round trip.
const std::vector<std::string> awkwardPaths = {"/home/ann/a&b=c #1 100%+.png", "/tmp/line\nbreak", "/tmp/Zoë 日本", "", "/tmp/folder"};

class SelectionFileTest : public testing::Test {
protected:
    void SetUp() override {
        ASSERT_FALSE(scratch.path().empty());
        // The reader is given this folder and refuses files outside it; 0700 makes the folder the
        // test user's alone, and a failed mkdir leaves every test without a place to write.
        ASSERT_EQ(mkdir(runtime().c_str(), 0700), 0);
    }
    std::string runtime() const { return scratch / "runtime"; }

    ScratchFolder scratch;
};

TEST_F(SelectionFileTest, WrittenPrivatelyThenReadOnceAndRemoved) {
    const std::optional<std::string> file = writeSelectionFile(runtime(), awkwardPaths);
    ASSERT_TRUE(file);
    // rfind with position 0 can only match at the start, so this checks that the name begins with
    // the folder and the fixed prefix.
    EXPECT_EQ(file->rfind(runtime() + "/quorvel-selection-", 0), 0u) << *file;
    struct stat info {};
    ASSERT_EQ(lstat(file->c_str(), &info), 0);
    // Masking with 0777 drops the file-type bits, leaving read and write for the owner alone.
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    // A second write of the same list must not reuse or overwrite the first file.
    EXPECT_NE(*writeSelectionFile(runtime(), awkwardPaths), *file) << "each selection has a name of its own";

    // Taking returns the paths in their written order and deletes the file, so a second take of
    // the same name finds nothing.
    EXPECT_EQ(takeSelectionFile(runtime(), *file), awkwardPaths);
    EXPECT_FALSE(std::filesystem::exists(*file));
    EXPECT_EQ(takeSelectionFile(runtime(), *file), std::nullopt) << "read once";
}

// A zero byte ends each path in the file: a path holding one would come back as two.
TEST_F(SelectionFileTest, APathHoldingAZeroByteIsNotWritten) {
    // Cleared first so that EINVAL can only have come from the refused write.
    errno = 0;
    // The explicit length of 5 keeps the embedded zero byte that a plain literal would stop at.
    EXPECT_EQ(writeSelectionFile(runtime(), {"/a", std::string("/b\0/c", 5)}), std::nullopt);
    EXPECT_EQ(errno, EINVAL);
    // A refused list leaves no partial or staging file behind.
    EXPECT_TRUE(std::filesystem::is_empty(runtime()));
}

TEST_F(SelectionFileTest, AnythingButOurOwnSelectionFileIsNeitherReadNorRemoved) {
    struct Case {
        const char* what;
        bool needsRoot;
        // Turns a good selection file into the case; returns the path to hand to the reader.
        std::function<std::string(const std::string& file)> make;
    };
    // Each case starts from a freshly written file; make edits or moves it and returns the name
    // the reader is asked for.
    const Case cases[] = {
        {"outside the runtime folder", false,
         [&](const std::string& file) {
             // Moved one level up into the scratch folder, keeping the same generated name.
             const std::string moved = scratch / std::filesystem::path(file).filename().string();
             std::filesystem::rename(file, moved);
             return moved;
         }},
        {"through a sub-folder", false,
         [&](const std::string& file) { return runtime() + "/../runtime/" + std::filesystem::path(file).filename().string(); }},
        {"another name", false,
         [&](const std::string& file) {
             const std::string renamed = runtime() + "/notes.txt";
             std::filesystem::rename(file, renamed);
             return renamed;
         }},
        {"a link with the right name", false,
         [&](const std::string& file) {
             const std::string target = scratch / "target";
             std::filesystem::rename(file, target);
             std::filesystem::create_symlink(target, file);
             return file;
         }},
        {"a hard link to a file elsewhere", false,
         [&](const std::string& file) {
             // The second name raises the file's link count to two, though the name in the runtime
             // folder is untouched.
             std::filesystem::create_hard_link(file, scratch / "elsewhere");
             return file;
         }},
        {"readable by others", false,
         [&](const std::string& file) {
             ::chmod(file.c_str(), 0644);
             return file;
         }},
        {"without the header", false,
         [&](const std::string& file) {
             // Twelve bytes: a path and its terminating zero, without the header the writer puts
             // first; chmod restores 0600 so only the missing header differs.
             finder_test::writeFile(file, std::string("/etc/passwd\0", 12));
             ::chmod(file.c_str(), 0600);
             return file;
         }},
        {"another user's", true,
         [&](const std::string& file) {
             EXPECT_EQ(::chown(file.c_str(), 65534, 65534), 0);
             return file;
         }},
    };
    for (const Case& c : cases) {
        // Changing a file's owner needs root, so for other users this one case is skipped rather
        // than failed.
        if (c.needsRoot && geteuid() != 0) {
            std::cout << "skipped \"" << c.what << "\": making another user's file needs root\n";
            continue;
        }
        const std::optional<std::string> file = writeSelectionFile(runtime(), {"/a"});
        ASSERT_TRUE(file);
        const std::string named = c.make(*file);
        // Read before the take so that any change or removal by the reader shows as a difference.
        const auto before = finder_test::readFile(named);
        EXPECT_EQ(takeSelectionFile(runtime(), named), std::nullopt) << c.what;
        EXPECT_EQ(finder_test::readFile(named), before) << c.what << ": the file must stay as it was";
    }
}

}  // namespace
}  // namespace quorvel
