/*
 * Tests HostPath and the file helpers on a scratch directory holding Dades/Sub/CobramV.dat. Paths
 * written with backslashes and in any letter case are mapped onto the names that exist on disk,
 * and ReadHostFile, HostDirectoryExists and DeleteHostFile accept such paths too.
 */
#include "app/host_files.h"

#include <gtest/gtest.h>

#include <filesystem>

#include "support/scratch_dir.h"

namespace fs = std::filesystem;

class HostFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { dir_.Write("Dades/Sub/CobramV.dat", "x"); }
    test_support::ScratchDir dir_;
    // Members are built in declaration order, so this line must stay after dir_; swapped, it would
    // read the path of an unbuilt ScratchDir.
    const fs::path root_ = dir_.path();
};

TEST_F(HostFilesTest, BackslashesAndCaseAreMapped) {
    const std::string base = root_.string();
    struct Case {
        std::string suite_path;
        std::string expected;
    } const cases[] = {
        {base + "\\Dades\\Sub\\CobramV.dat", base + "/Dades/Sub/CobramV.dat"},
        {base + "\\DADES\\SUB\\cobramv.DAT", base + "/Dades/Sub/CobramV.dat"},
        {base + "/dades/sub/", base + "/Dades/Sub/"},
        // A missing file keeps the name it was given below the fixed part.
        {base + "\\DADES\\NewFile.tmp", base + "/Dades/NewFile.tmp"},
        {base + "\\NOWHERE\\Sub\\x", base + "/NOWHERE/Sub/x"},
    };
    for (const Case& c : cases) EXPECT_EQ(HostPath(c.suite_path), c.expected) << c.suite_path;
}

TEST_F(HostFilesTest, ReadsAndDeletes) {
    std::string content;
    std::string path = root_.string() + "\\DADES\\SUB\\COBRAMV.DAT";
    EXPECT_TRUE(ReadHostFile(path, content));
    EXPECT_EQ(content, "x");
    EXPECT_TRUE(HostDirectoryExists(root_.string() + "\\dades\\"));
    EXPECT_TRUE(DeleteHostFile(path));
    EXPECT_FALSE(ReadHostFile(path, content));
    // A failed read empties content rather than leaving the earlier file's text in it.
    EXPECT_EQ(content, "");
}
