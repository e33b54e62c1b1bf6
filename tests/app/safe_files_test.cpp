// Files read whole with a bound, and the terminal's private files opened
// so that nothing planted at their names is ever read or written through.
#include "app/safe_files.h"

#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>

#include "support/planted_files.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;
using test_support::ScratchDir;

namespace {

mode_t ModeOf(const std::string& path) {
    struct stat st {};
    ::stat(path.c_str(), &st);
    return st.st_mode & 07777;
}

// Files are made with the umask the operator may well have (none taken
// away), so that only the program's own mode can keep them private.
class SafeFilesTest : public ::testing::Test {
  protected:
    void SetUp() override { saved_umask_ = ::umask(0); }
    void TearDown() override { ::umask(saved_umask_); }

    ScratchDir dir_;
    mode_t saved_umask_ = 0;
};

TEST_F(SafeFilesTest, ReadBoundedFileReadsOnlyRegularFilesUpToTheLimit) {
    constexpr std::size_t kLimit = 1000;
    struct Case {
        const char* what;
        std::string (*make)(const ScratchDir& dir);  // the path to read
        ReadOutcome outcome;
        std::size_t size;  // of what was read
    };
    const Case cases[] = {
        {"a small file", [](const ScratchDir& d) { return d.Write("a", "abc"); },
         ReadOutcome::kRead, 3},
        {"an empty file", [](const ScratchDir& d) { return d.Write("a", ""); }, ReadOutcome::kRead,
         0},
        {"exactly the limit",
         [](const ScratchDir& d) { return d.Write("a", std::string(kLimit, 'x')); },
         ReadOutcome::kRead, kLimit},
        {"one byte over the limit",
         [](const ScratchDir& d) { return d.Write("a", std::string(kLimit + 1, 'x')); },
         ReadOutcome::kTooLarge, 0},
        {"a link to a regular file is followed",
         [](const ScratchDir& d) {
             d.Write("target", "linked");
             fs::create_symlink(d.Path() + "target", d.Path() + "a");
             return d.Path() + "a";
         },
         ReadOutcome::kRead, 6},
        {"a link to /dev/zero, which never ends",
         [](const ScratchDir& d) {
             fs::create_symlink("/dev/zero", d.Path() + "a");
             return d.Path() + "a";
         },
         ReadOutcome::kNotRegular, 0},
        {"a FIFO nobody writes to (the open must not wait)",
         [](const ScratchDir& d) {
             ::mkfifo((d.Path() + "a").c_str(), 0600);
             return d.Path() + "a";
         },
         ReadOutcome::kNotRegular, 0},
        {"a directory reads as nothing", [](const ScratchDir& d) { return d.MakeDir("a"); },
         ReadOutcome::kFailed, 0},
        {"nothing", [](const ScratchDir& d) { return d.Path() + "a"; }, ReadOutcome::kMissing, 0},
    };
    for (const Case& c : cases) {
        ScratchDir dir;
        const std::string path = c.make(dir);
        std::string out = "old";
        EXPECT_EQ(ReadBoundedFile(path, kLimit, out), c.outcome) << c.what;
        EXPECT_EQ(out.size(), c.size) << c.what;
    }
}

// Only the head is read of a file of which only the head is used: a longer
// file is no refusal, and a file without end is read no further.
TEST_F(SafeFilesTest, ReadFileHeadReadsAtMostTheHead) {
    std::string out;
    EXPECT_EQ(ReadFileHead(dir_.Write("long", std::string(5000, 'x')), 10, out),
              ReadOutcome::kRead);
    EXPECT_EQ(out, std::string(10, 'x'));
    EXPECT_EQ(ReadFileHead(dir_.Write("short", "abc"), 10, out), ReadOutcome::kRead);
    EXPECT_EQ(out, "abc");
    fs::create_symlink("/dev/zero", dir_.Path() + "zero");
    EXPECT_EQ(ReadFileHead(dir_.Path() + "zero", 10, out), ReadOutcome::kRead);
    EXPECT_EQ(out, std::string(10, '\0'));
    EXPECT_EQ(ReadFileHead(dir_.Path() + "none", 10, out), ReadOutcome::kMissing);
}

// Whatever is planted at the name, no open touches it: the open fails, the
// operator's own file keeps its content, and the planted thing stays.
TEST_F(SafeFilesTest, PrivateFilesAreNeverOpenedThroughWhatIsPlantedAtTheirName) {
    const PrivateOpen modes[] = {PrivateOpen::kExisting, PrivateOpen::kCreate,
                                 PrivateOpen::kCreateEmpty};
    for (const planted::Case& c : planted::kCases) {
        ScratchDir dir;
        const fs::path path = dir.Path() + "WinPush.tmp";
        const fs::path victim = dir.Path() + "victim";
        if (!planted::Plant(c.kind, path, victim)) continue;
        for (PrivateOpen how : modes) {
            std::FILE* file = OpenPrivateFile(path.string(), how);
            EXPECT_EQ(file, nullptr) << c.what << ", mode " << static_cast<int>(how);
            if (file != nullptr) std::fclose(file);
        }
        std::string out;
        EXPECT_EQ(ReadPrivateFile(path.string(), 1000, out), ReadOutcome::kNotRegular) << c.what;
        EXPECT_EQ(out, "") << c.what;
        EXPECT_EQ(planted::ReadWhole(victim), planted::kVictimContent) << c.what;
        if (c.kind == planted::Kind::kOtherOwner) {
            EXPECT_EQ(planted::ReadWhole(path), planted::kVictimContent) << c.what;
        }
    }
}

TEST_F(SafeFilesTest, PrivateFilesAreForTheirOwnerAlone) {
    const std::string path = dir_.Path() + "Browse.tmp";
    EXPECT_EQ(OpenPrivateFile(path, PrivateOpen::kExisting), nullptr);
    EXPECT_FALSE(dir_.Exists("Browse.tmp"));

    std::FILE* file = OpenPrivateFile(path, PrivateOpen::kCreate);
    ASSERT_NE(file, nullptr);
    std::fputs("lines", file);
    std::fclose(file);
    EXPECT_EQ(ModeOf(path), 0600u);

    // A file left by an older program, readable by all, is narrowed; kCreate
    // keeps its content, kCreateEmpty empties it.
    ::chmod(path.c_str(), 0644);
    file = OpenPrivateFile(path, PrivateOpen::kCreate);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(ModeOf(path), 0600u);
    EXPECT_EQ(dir_.Size("Browse.tmp"), 5u);
    file = OpenPrivateFile(path, PrivateOpen::kCreateEmpty);
    ASSERT_NE(file, nullptr);
    std::fclose(file);
    EXPECT_EQ(dir_.Size("Browse.tmp"), 0u);

    ASSERT_TRUE(ReplacePrivateFile(dir_.Path() + "NUVCALC.TMP", "tape"));
    EXPECT_EQ(ModeOf(dir_.Path() + "NUVCALC.TMP"), 0600u);
    std::string out;
    EXPECT_EQ(ReadPrivateFile(dir_.Path() + "NUVCALC.TMP", 1000, out), ReadOutcome::kRead);
    EXPECT_EQ(out, "tape");
}

// A link at the name is replaced by the new file, never written through.
TEST_F(SafeFilesTest, ReplacingPutsAFileInPlaceOfALink) {
    const fs::path path = dir_.Path() + "NUVCALC.TMP";
    const fs::path victim = dir_.Path() + "victim";
    ASSERT_TRUE(planted::Plant(planted::Kind::kSymlink, path, victim));
    ASSERT_TRUE(ReplacePrivateFile(path.string(), "tape"));
    EXPECT_FALSE(fs::is_symlink(path));
    EXPECT_EQ(planted::ReadWhole(path), "tape");
    EXPECT_EQ(planted::ReadWhole(victim), planted::kVictimContent);
}

// A disk that takes no more (here a file size limit, which fails the write
// the same way) leaves the old content whole and no new file behind.
TEST_F(SafeFilesTest, ReplacingKeepsTheOldContentWhenTheNewCannotBeWritten) {
    const std::string path = dir_.Path() + "NUVCALC.TMP";
    ASSERT_TRUE(ReplacePrivateFile(path, "old tape"));

    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 16;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    ::setrlimit(RLIMIT_FSIZE, &small);
    const bool replaced = ReplacePrivateFile(path, std::string(100, 'n'));
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);

    EXPECT_FALSE(replaced);
    EXPECT_EQ(planted::ReadWhole(path), "old tape");
    int files = 0;
    for (const auto& entry : fs::directory_iterator(dir_.Path())) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
}

}  // namespace
