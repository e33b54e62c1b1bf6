#include <string>

#include "console/console.h"
#include "console/window_stack.h"
#include "popup_fixture.h"
#include "popups/calculator.h"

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

TEST_F(TapeFileTest, AMissingTerminalDirectoryStillOpens) {
    TerminalDir = (dir_ / "nowhere").string() + "/";
    QueueText("4F");
    EXPECT_EQ(Calculator(), "400");
    EXPECT_EQ(WinDepth, 0);
}

}  // namespace
