// WrapText as a table of texts, widths and alignments; the message box's
// placement on the screen.
#include "console/message_box.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/scratch_console.h"
#include "console/virtual_console.h"
#include "console/window_stack.h"

namespace {

namespace fs = std::filesystem;

// Builds a word of exact length from one repeated letter, so the width cases can sit right at a
// line's limit.
std::string Word(char letter, int length) {
    return std::string(static_cast<std::size_t>(length), letter);
}

// WrapText rewrites the text in place as its lines placed end to end with no separator; a padding
// alignment fills each line out to the width, so "aaa bbb ccc" at width 8 becomes "aaa bbb " then
// "ccc     ". A blank at a break stays at the end of its line, and a negative indent indents every
// line but the first.
TEST(WrapText, LinesAlignmentsAndWidths) {
    struct Case {
        const char* what;
        std::string text;
        std::int16_t indent, width;
        const char* alignment;
        std::string expected;
    };
    // Seventy-five letters plus "b" fill the 76 columns of one line, while a blank before the "b"
    // makes 77 and sends "b" to a second line padded with 75 blanks.
    const std::string w75 = Word('a', 75);
    // Justifying adds blanks to the gaps: "a bb c" at width 9 needs 3 more, giving gaps of 2 and
    // 3; "a b c" at width 10 needs 5, giving 3 and 4. A justified line with no gap, such as "abc",
    // stays short and loses its break blank.
    const Case cases[] = {
        {"left pads with blanks", "ab cd", 0, 10, "i", "ab cd     "},
        {"L and E are left too", "ab", 0, 4, "L", "ab  "},
        {"lower-case letter", "ab", 0, 4, "e", "ab  "},
        {"N pads with dashes", "ab", 0, 5, "N", "ab---"},
        {"right", "abcde", 0, 10, "D", "     abcde"},
        {"R is right too", "abcde", 0, 10, "r", "     abcde"},
        {"centre gives the odd blank to the end", "abcde", 0, 10, "C", "  abcde   "},
        {"no alignment pads nothing", "aa bb cc", 0, 5, "x", "aa bbcc"},
        {"break before the word that does not fit", "aaa bbb ccc", 0, 8, "i", "aaa bbb ccc     "},
        {"two blanks at the break: next line starts with the word", "aaaa  bbbb", 0, 6, "i",
         "aaaa  bbbb  "},
        {"a word longer than the line is cut", Word('w', 12), 0, 5, "i", "wwwwwwwwwwww   "},
        {"indent on the first line only", "aa bb cc", 2, 6, "i", "  aa  bb cc "},
        {"hanging indent", "aa bb cc dd", -2, 6, "i", "aa bb   cc    dd  "},
        {"justified; last line unpadded", "a bb c ddd eee", 0, 9, "A", "a  bb   cddd eee"},
        {"justify fills gaps left to right, then again", "a b c dddddd", 0, 10, "B",
         "a   b    cdddddd"},
        {"a single justified line is the last one", "a b c", 0, 9, "A", "a b c"},
        {"a justified line without a blank stays short", "abc de", 0, 4, "A", "abcde"},
        {"76 characters are one line", w75 + "b", 0, 76, "i", w75 + "b"},
        {"77 characters break before the last word", w75 + " b", 0, 76, "i",
         w75 + " " + "b" + std::string(75, ' ')},
        {"80-character word cut after 76", Word('z', 80), 0, 76, "i",
         Word('z', 80) + std::string(72, ' ')},
        {"control characters take no room",
         "a\x1E"
         "bc\x1E d",
         0, 4, "i",
         "a\x1E"
         "bc\x1E "
         "d   "},
        {"control character moved out of a line frees its room",
         "aa \x1E"
         "bbbb",
         0, 5, "i",
         "aa   \x1E"
         "bbbb "},
        {"empty text", "", 0, 10, "i", ""},
        {"indent wider than the line still advances", "ab cd", 9, 4, "i", "         ab cd"},
        {"width 0 still advances, one character a line", "ab", 0, 0, "i", "ab"},
    };
    for (const Case& c : cases) {
        Text text = c.text;
        WrapText(text, c.indent, c.width, c.alignment);
        EXPECT_EQ(text, c.expected) << c.what;
    }
}

// Fills the colour table with distinct values, foregrounds 1 to 5 in row 0 and backgrounds 8 to 12
// in row 1, so an attribute read off the screen shows which scheme drew it.
class MessageBoxTest : public ScratchConsole {
  protected:
    void SetUp() override {
        ScratchConsole::SetUp();
        for (int s = 0; s < 5; ++s) {
            ColourTable[0][s] = static_cast<std::int16_t>(s + 1);  // foreground
            ColourTable[1][s] = static_cast<std::int16_t>(8 + s);  // background
        }
        SetColourScheme("n");
    }
};

// The 36-letter line makes a box 40 columns wide (two borders, two margin blanks), so left = (80 -
// 40) / 2 + 1 = 21; the box takes the three rows ending just above row 12.
TEST_F(MessageBoxTest, OneLineAtRow12IsCentredOnRows9To11) {
    Text text = std::string(36, 'm');
    ShowMessageBox(12, text);
    // The caller's text comes back wrapped to 76 columns: 36 letters plus 40 blanks.
    EXPECT_EQ(text, std::string(36, 'm') + std::string(40, ' '));  // the wrapped form
    EXPECT_EQ(WinDepth, 1);
    EXPECT_EQ(WinTop, 9);
    EXPECT_EQ(WinBottom, 11);
    EXPECT_EQ(WinLeft, 21);
    EXPECT_EQ(WinRight, 60);
    EXPECT_EQ(ScreenRowText(9).substr(20, 40), "\xDA" + std::string(38, '\xC4') + "\xBF");
    EXPECT_EQ(ScreenRowText(10).substr(20, 40), "\xB3 " + std::string(36, 'm') + " \xB3");
    // Column 23 holds the first letter; 10 is ColourTable[1][2] and 3 is ColourTable[0][2], packed
    // as background times 16 plus foreground.
    EXPECT_EQ(ScreenAttribute(10, 23), 10 * 16 + 3);  // reverse scheme 2
    EXPECT_EQ(CurrentScheme, 1);                      // scheme as before the call
    EXPECT_EQ(SchemeStack, "");
    CloseWindow();
    EXPECT_EQ(ScreenRowText(10), std::string(80, ' '));
}

// Top is the given row minus 3, moved so the box stays within rows 1 to 25; the box is the line
// count plus 2 rows tall and the longest line plus 4 columns wide. For "x", width 5 gives left 38;
// lines of 70 and 10 give width 74, left 4 and rows 22 to 25.
TEST_F(MessageBoxTest, Placement) {
    struct Case {
        std::int16_t row;
        std::string text;
        std::int16_t top, left, bottom, right;
    };
    const std::string two_lines = Word('a', 70) + " " + Word('b', 10);
    const Case cases[] = {
        {24, "x", 21, 38, 23, 42},         {1, "x", 1, 38, 3, 42},  // pushed down to row 1
        {25, two_lines, 22, 4, 25, 77},                             // lines of 70 and 10
        {99, "x", 23, 38, 25, 42},  // pushed up from below the screen
        {12, Word('w', 76), 9, 1, 11, 80},
    };
    for (const Case& c : cases) {
        StartVirtualConsole();
        Text text = c.text;
        ShowMessageBox(c.row, text);
        EXPECT_EQ(WinDepth, 1) << c.row;
        EXPECT_EQ(WinTop, c.top) << c.row;
        EXPECT_EQ(WinLeft, c.left) << c.row;
        EXPECT_EQ(WinBottom, c.bottom) << c.row;
        EXPECT_EQ(WinRight, c.right) << c.row;
        CloseWindow();
    }
}

// Twenty-four 76-letter words with nothing between them form one 1824-letter word, cut into 24
// lines; with two border rows that is 26, more than the screen's 25, so no window opens.
TEST_F(MessageBoxTest, MessageTooLongForTheScreenShowsNothing) {
    Text text;
    for (int i = 0; i < 24; ++i) text += Word('q', 76);
    const std::int16_t scheme = CurrentScheme;
    ShowMessageBox(12, text);
    EXPECT_EQ(WinDepth, 0);
    EXPECT_EQ(CurrentScheme, scheme);
    EXPECT_EQ(SchemeStack, "");
    // dir_ is the fixture's TempDir, where the window stack file is kept; no file there shows that
    // nothing was pushed.
    EXPECT_FALSE(fs::exists(dir_ / "WinPush.tmp"));
}

}  // namespace
