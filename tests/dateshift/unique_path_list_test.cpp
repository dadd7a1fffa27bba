#include "dateshift/unique_path_list.h"

#include <gtest/gtest.h>

namespace quorvel {
namespace {

using Paths = std::vector<std::string>;

TEST(UniquePathList, KeepsEachPathOnceInOrderAndForgetsWhatIsTruncated) {
    UniquePathList list;
    // Long paths live outside the string and short ones inside it; both must survive the list growing.
    const std::string longPath = "/home/someone/Pictures/2024/holiday/IMG_20240315_143000.jpg";
    for (const char* path : {"/a", "/b", "/a"}) list.add(path);
    EXPECT_TRUE(list.add(longPath));
    EXPECT_FALSE(list.add(longPath));
    for (int i = 0; i < 1000; ++i) list.add("/n" + std::to_string(i));
    EXPECT_EQ(list.size(), 1003u);
    EXPECT_TRUE(list.contains("/n999"));
    EXPECT_TRUE(list.contains(longPath));

    list.truncate(3);
    EXPECT_EQ(list.paths(), (Paths{"/a", "/b", longPath}));
    EXPECT_FALSE(list.contains("/n0"));
    EXPECT_TRUE(list.add("/n0"));  // forgotten, so it can come again
    EXPECT_FALSE(list.add("/b"));

    EXPECT_EQ(list.take(), (Paths{"/a", "/b", longPath, "/n0"}));
    EXPECT_EQ(list.size(), 0u);
    EXPECT_FALSE(list.contains("/a"));
    EXPECT_TRUE(list.add("/a"));
}

}  // namespace
}  // namespace quorvel
