// The scratch directory goes with the test that made it: when the object
// goes, and when a process ends without unwinding (a death test's child),
// which never takes the directories of the process it was forked from.
#include "support/scratch_dir.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

namespace fs = std::filesystem;

namespace {

TEST(ScratchDirTest, RemovedWithEverythingInItWhenItGoes) {
    fs::path path;
    {
        const test_support::ScratchDir dir("scratch-test-");
        path = dir.path();
        EXPECT_EQ(path.parent_path(), fs::temp_directory_path());
        EXPECT_EQ(path.filename().string().rfind("scratch-test-", 0), 0u);
        EXPECT_EQ(dir.Path(), path.string() + "/");
        dir.Write("a/b/c.txt", "bytes");
        EXPECT_EQ(dir.Read("a/b/c.txt"), "bytes");
        EXPECT_EQ(dir.Size("a/b/c.txt"), 5u);
        EXPECT_TRUE(dir.Exists("a/b"));
        EXPECT_EQ(dir / "a", (path / "a").string());
    }
    EXPECT_FALSE(fs::exists(path));
}

TEST(ScratchDirDeathTest, AProcessThatExitsRemovesWhatItMadeAndNothingElse) {
    GTEST_FLAG_SET(death_test_style, "fast");  // the child is a fork of this process
    const test_support::ScratchDir parent;
    EXPECT_EXIT(
        {
            const test_support::ScratchDir child("child-", parent.path().string());
            child.Write("file", "x");
            std::exit(0);
        },
        ::testing::ExitedWithCode(0), "");
    EXPECT_TRUE(fs::is_directory(parent.path()));
    EXPECT_TRUE(fs::is_empty(parent.path())) << "the child's directory is gone";
}

}  // namespace
