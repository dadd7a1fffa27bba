/*
 * Tests DateShiftEngine::collect, which turns user-given paths into the list of files beneath
 * them. Each test starts from the tree SetUp builds in a fresh scratch folder and checks which
 * paths come back. Hidden files and links to files are kept. Folder links met during a walk,
 * loops, dangling links, ExifTool's temporary copies and names holding a zero byte are dropped,
 * and each path appears once. Further tests cover the progress callback and its stop signal,
 * expansion of ~, relative paths and an unreadable subfolder.
 */
#include "dateshift/date_shift_engine.h"
#include "media_fixtures.h"
#include "scratch_folder.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

namespace quorvel {
namespace {

using DateShiftEngine::collect;
using ::testing::ElementsAre;
using ::testing::UnorderedElementsAreArray;

// root: a.jpg, .b, sub/c.mov, sub/.hidden/d, empty/, a link to a.jpg, a link to sub, a link back
// to root itself, a link to nothing, and the temporary copies ExifTool makes of a.jpg and c.mov.
class CollectTest : public ::testing::Test {
protected:
    // Any failing mkdir, write or symlink aborts the test through ASSERT. The links are relative,
    // so they resolve inside root, and loop points back at root, so a walk that followed folder
    // links would meet root again.
    void SetUp() override {
        ASSERT_EQ(mkdir(root.c_str(), 0700), 0);
        for (const char* folder : {"sub", "sub/.hidden", "empty"}) ASSERT_EQ(mkdir((root + "/" + folder).c_str(), 0700), 0);
        for (const char* file : {"a.jpg", ".b", "sub/c.mov", "sub/.hidden/d", "a.jpg_exiftool_tmp", "sub/c.mov_exiftool_tmp"})
            writeText(root + "/" + file, "x");
        ASSERT_EQ(symlink("a.jpg", (root + "/file-link").c_str()), 0);
        ASSERT_EQ(symlink("sub", (root + "/folder-link").c_str()), 0);
        ASSERT_EQ(symlink(".", (root + "/loop").c_str()), 0);
        ASSERT_EQ(symlink("nowhere", (root + "/dangling").c_str()), 0);
    }

    // The five files a full walk of root must return. folder-link, loop and dangling are absent
    // because only links to files count, and both _exiftool_tmp copies are absent too.
    std::vector<std::string> rootFiles() const {
        return {root + "/a.jpg", root + "/.b", root + "/sub/c.mov", root + "/sub/.hidden/d", root + "/file-link"};
    }

    ScratchFolder scratch;
    // Built from scratch's path, so scratch must be declared above it: members are initialised in
    // declaration order.
    std::string root = scratch / "root";
};

TEST_F(CollectTest, WalksHiddenFilesKeepsFileLinksAndNeverFollowsFolderLinks) {
    EXPECT_THAT(collect({root}), UnorderedElementsAreArray(rootFiles()));
    // Extra trailing slashes must not leak into the results; a result such as root//a.jpg would
    // fail the match.
    EXPECT_THAT(collect({root + "//"}), UnorderedElementsAreArray(rootFiles()));
    EXPECT_TRUE(collect({root + "/empty"}).empty());
    // A dangling link and a path that does not exist give nothing rather than an error.
    EXPECT_TRUE(collect({root + "/dangling", scratch / "missing"}).empty());
    EXPECT_TRUE(collect({root + "/a.jpg_exiftool_tmp"}).empty());
    // A zero byte inside a path makes that entry yield nothing, whether more text follows it or it
    // ends the path, even though the text before it names a real file.
    EXPECT_TRUE(collect({root + "/a.jpg" + std::string(1, '\0') + "/harmless.txt", root + std::string(1, '\0')}).empty());
    // A link to a folder given by the user is walked like the folder.
    EXPECT_THAT(collect({root + "/folder-link"}),
                UnorderedElementsAreArray({root + "/folder-link/c.mov", root + "/folder-link/.hidden/d"}));
}

TEST_F(CollectTest, KeepsEachPathOnceAtItsFirstPlace) {
    const std::string file = root + "/sub/c.mov";
    // The file given first keeps first place although the walk of root finds it again. Its third
    // mention adds nothing, so the size equals the five of rootFiles.
    const auto fileFirst = collect({file, root, file});
    ASSERT_EQ(fileFirst.size(), rootFiles().size());
    EXPECT_EQ(fileFirst.front(), file);
    EXPECT_THAT(fileFirst, UnorderedElementsAreArray(rootFiles()));

    // Here the walk comes first, so the two files named after it are already collected and are not
    // added again.
    const auto folderFirst = collect({root, root + "/a.jpg", root + "/.b"});
    EXPECT_THAT(folderFirst, UnorderedElementsAreArray(rootFiles()));
    EXPECT_THAT(collect({root + "/a.jpg", root + "/a.jpg"}), ElementsAre(root + "/a.jpg"));
}

TEST_F(CollectTest, ReportsWhatItFoundAndStopsAtOnceWhenAsked) {
    // The 200 extra files give the callback a longer count to climb. Each call receives the
    // running total of files found so far.
    for (int i = 0; i < 200; ++i) writeText(root + "/sub/" + std::to_string(i), "x");
    std::vector<std::size_t> heard;
    const auto all = collect({root, root + "/a.jpg"}, [&](std::size_t found) {
        heard.push_back(found);
        return true;
    });
    ASSERT_EQ(all.size(), rootFiles().size() + 200);
    EXPECT_TRUE(std::is_sorted(heard.begin(), heard.end()));
    // The last report equals the final total: 205 here, the five rootFiles plus 200.
    EXPECT_EQ(heard.back(), all.size());

    std::size_t asksAfterStop = 0;
    bool stopped = false;
    // The callback returns false once it sees 10 and must never be called after that. The result
    // then holds exactly the ten files found up to that point.
    const auto part = collect({root, root + "/a.jpg"}, [&](std::size_t found) {
        if (stopped) ++asksAfterStop;
        stopped = stopped || found == 10;
        return !stopped;
    });
    EXPECT_EQ(part.size(), 10u);
    EXPECT_EQ(asksAfterStop, 0u);
}

TEST_F(CollectTest, ExpandsTheHomeFolder) {
    ScopedEnvironment home("HOME", root);
    EXPECT_THAT(collect({"~/a.jpg"}), ElementsAre(root + "/a.jpg"));
    EXPECT_THAT(collect({"~"}), UnorderedElementsAreArray(rootFiles()));
    // Neither an unknown user name after ~ nor text such as ~a.jpg yields a file.
    EXPECT_TRUE(collect({"~nosuchuser/a.jpg", "~a.jpg"}).empty());
}

TEST_F(CollectTest, RelativePathsStayRelative) {
    char previous[4096];
    ASSERT_NE(getcwd(previous, sizeof previous), nullptr);
    // The working directory belongs to the whole process, so it is restored straight after
    // collect, before anything can abort the test.
    ASSERT_EQ(chdir(scratch.path().c_str()), 0);
    const auto found = collect({"root/sub"});
    ASSERT_EQ(chdir(previous), 0);
    EXPECT_THAT(found, UnorderedElementsAreArray({"root/sub/c.mov", "root/sub/.hidden/d"}));
}

TEST_F(CollectTest, PassesOverAnUnreadableSubfolder) {
    if (geteuid() == 0) GTEST_SKIP() << "root reads every folder, so none is unreadable";
    writeText(root + "/sub/.hidden/secret", "x");
    // Mode 0 stops the walk from listing .hidden, so d and secret drop out while the rest of the
    // tree still comes back. 0700 is restored right after collect.
    ASSERT_EQ(chmod((root + "/sub/.hidden").c_str(), 0), 0);
    const auto found = collect({root});
    chmod((root + "/sub/.hidden").c_str(), 0700);
    EXPECT_THAT(found, UnorderedElementsAreArray({root + "/a.jpg", root + "/.b", root + "/sub/c.mov", root + "/file-link"}));
}

}  // namespace
}  // namespace quorvel
