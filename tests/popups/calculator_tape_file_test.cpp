#include "popups/calculator_tape_file.h"

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <string>

#include "console/console.h"
#include "console/window_stack.h"
#include "popup_fixture.h"
#include "popups/calculator.h"
#include "support/planted_files.h"

namespace {

using TapeFileTest = PopupTest;

Text Entries(int from, int to) {
    Text lines;
    for (int k = from; k <= to; ++k) lines += std::to_string(k) + ",0,0,\"+\"\r\n";
    return lines;
}

TEST_F(TapeFileTest, DamagedFilesAreBroughtIntoRange) {
    struct Case {
        const char* what;
        Text content;
        const char* keys;
        const char* handed_back;
        int box_left;
        Text head_after;  // the first three lines as rewritten
    };
    const Case cases[] = {
        {"empty file: the defaults", "", "F", "0", 1, "1,23,0,0\r\n-1,0,0,0\r\n\"F\",\"\"\r\n"},
        {"box off the screen, junk numbers, odd flags, 30 entries",
         "99,0,abc,1e999\r\n7,3,1,40\r\n\"x\",\"?\"\r\n" + Entries(1, 30), "F", ".0000000000000",
         55, "55,2,0,0\r\n-1,-1,-1,15\r\n\"F\",\"\"\r\n"},
        {"negative box and tape top", "-5,-9,1,2\r\n0,0,0,0\r\n", "F", "200", 1,
         "1,2,1,2\r\n0,0,0,0\r\n\"F\",\"\"\r\n"},
        {"lines ending in LF alone", "3,21,4.5,9\n0,-1,-1,1\n\"5\",\"+\"\n", "=F", "1350", 3,
         "3,19,13.5,13.5\r\n0,0,-1,1\r\n\"F\",\"\"\r\n"},
        {"binary junk", Text("\x00\xff,,\r\n\"\r\n\x01,\"", 10), "F", "0", 1,
         "1,2,0,0\r\n0,0,0,0\r\n\"F\",\"\"\r\n"},
        {"key text holding quote and comma", "1,23,0,0\r\n-1,0,0,0\r\n\"\",\"\",\"-\"\r\n", "9=F",
         "-900", 1, "1,21,-9,-9\r\n0,0,0,0\r\n\"F\",\"\"\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartVirtualConsole();
        Screens.clear();
        WriteFile("term/NUVCALC.TMP", c.content);
        QueueText(c.keys);
        EXPECT_EQ(Calculator(), c.handed_back);
        EXPECT_EQ(LastScreen().Row(25).substr(static_cast<std::size_t>(c.box_left - 1), 26),
                  "\xC0" + Text(24, '\xC4') + "\xD9");
        const Text file = ReadFile("term/NUVCALC.TMP");
        EXPECT_EQ(FirstLines(file, 3), c.head_after);
        int lines = 0;
        for (std::size_t p = file.find("\r\n"); p != Text::npos; p = file.find("\r\n", p + 2))
            ++lines;
        EXPECT_EQ(lines, 25);
        EXPECT_EQ(WinDepth, 0);
    }
}

TEST_F(TapeFileTest, MoreThan22EntriesKeepTheFirst22) {
    WriteFile("term/NUVCALC.TMP", "1,2,0,0\r\n-1,0,0,0\r\n\"\",\"\"\r\n" + Entries(1, 30));
    QueueKeys({keys::kEsc});
    Calculator();
    const Text file = ReadFile("term/NUVCALC.TMP");
    EXPECT_EQ(file.substr(FirstLines(file, 3).size()), Entries(1, 22));
    EXPECT_EQ(LastScreen().Row(22).substr(0, 26), "\xB3" + Text(20, ' ') + "22 +\xB3");
}

// The tape is the operator's own: created for its owner alone, and never
// read or written through whatever another user planted at its name; a link
// there is replaced by the tape itself.
TEST_F(TapeFileTest, TapeIsPrivateAndNeverReachedThroughAPlantedName) {
    const std::filesystem::path tape = dir_ / "term" / "NUVCALC.TMP";
    const mode_t saved = ::umask(0);
    QueueText("4F");
    EXPECT_EQ(Calculator(), "400");
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(tape.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);

    for (const planted::Case& c : planted::kCases) {
        std::filesystem::remove_all(tape);
        const std::filesystem::path victim = dir_ / "victim";
        if (!planted::Plant(c.kind, tape, victim)) continue;
        StartVirtualConsole();
        QueueText("7F");
        EXPECT_EQ(Calculator(), "700") << c.what;  // opened with the defaults
        EXPECT_EQ(planted::ReadWhole(victim), planted::kVictimContent) << c.what;
        // The new tape takes the name over (a directory there keeps it).
        if (c.kind != planted::Kind::kDirectory) {
            EXPECT_EQ(FirstLines(ReadFile("term/NUVCALC.TMP"), 1), "1,23,7,0\r\n") << c.what;
        }
        EXPECT_EQ(WinDepth, 0) << c.what;
    }
}

// The tape is written to a new file that then takes the old one's place: a
// write that fails (a full disk; here a file size limit, which fails it the
// same way) leaves the old tape whole, and no new file behind.
TEST_F(TapeFileTest, ATapeThatCannotBeWrittenLeavesTheOldOneWhole) {
    const Text old_tape = "1,23,5,5\r\n-1,0,0,0\r\n\"F\",\"\"\r\n";
    WriteFile("term/NUVCALC.TMP", old_tape);
    rlimit saved{};
    ::getrlimit(RLIMIT_FSIZE, &saved);
    rlimit small = saved;
    small.rlim_cur = 64;
    auto* previous = std::signal(SIGXFSZ, SIG_IGN);
    CalculatorState state;
    state.EntryValue = 8;
    ::setrlimit(RLIMIT_FSIZE, &small);
    WriteTapeFile(state);
    ::setrlimit(RLIMIT_FSIZE, &saved);
    std::signal(SIGXFSZ, previous);
    EXPECT_EQ(ReadFile("term/NUVCALC.TMP"), old_tape);
    int files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir_ / "term")) {
        (void)entry;
        ++files;
    }
    EXPECT_EQ(files, 1);
    WriteTapeFile(state);
    EXPECT_EQ(FirstLines(ReadFile("term/NUVCALC.TMP"), 1), "1,23,8,0\r\n");
}

// A file far longer than any tape is not read: the calculator opens with
// its defaults.
TEST_F(TapeFileTest, AFileFarLongerThanATapeGivesTheDefaults) {
    WriteFile("term/NUVCALC.TMP", "1,23,5,5\r\n" + std::string(kMaxTapeFileBytes, ' '));
    QueueText("F");
    EXPECT_EQ(Calculator(), "0");
}

TEST_F(TapeFileTest, AMissingTerminalDirectoryStillOpens) {
    TerminalDir = (dir_ / "nowhere").string() + "/";
    QueueText("4F");
    EXPECT_EQ(Calculator(), "400");
    EXPECT_EQ(WinDepth, 0);
}

}  // namespace
