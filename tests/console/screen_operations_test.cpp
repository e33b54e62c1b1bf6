// The console operations on the screen grid, run through the virtual console.
#include <gtest/gtest.h>

#include "console/console.h"
#include "console/virtual_console.h"

namespace {

class ScreenTest : public ::testing::Test {
  protected:
    void SetUp() override { StartVirtualConsole(); }

    // Row r gets c + r - 1, so with 'A' the rows run 'A' to 'Y' and a cell's letter tells which
    // row it came from after a scroll.
    static void Fill(char c) {
        for (int row = 1; row <= 25; ++row) {
            MoveCursor(static_cast<std::int16_t>(row), 1);
            WriteText(Text(80, static_cast<char>(c + row - 1)));
        }
    }
};

// Writing into column 80 moves the cursor to the next row, except on row 25, where the cursor
// stays and the scroll waits for the next character: "xy" from (25, 80) scrolls once, row 2's 'B'
// reaches the top, and the cursor ends at (25, 2).
TEST_F(ScreenTest, WriteTextWrapsAndTheBottomRightCellWaitsForMoreOutput) {
    struct Case {
        const char* what;
        std::int16_t row, column;
        Text text;
        std::int16_t end_row, end_column;
        char top_left_after;  // row 1, column 1 afterwards ('A' unless scrolled)
    } const cases[] = {
        {"inside a row", 3, 10, "xyz", 3, 13, 'A'},
        {"to the end of a row", 3, 78, "xyz", 4, 1, 'A'},
        {"over the end of a row", 3, 79, "xyz", 4, 2, 'A'},
        {"the bottom-right cell", 25, 80, "x", 25, 80, 'A'},
        {"past the bottom-right cell", 25, 80, "xy", 25, 2, 'B'},
        {"ending on the last row", 25, 79, "xy", 25, 80, 'A'},
    };
    for (const Case& c : cases) {
        StartVirtualConsole();
        Fill('A');
        MoveCursor(c.row, c.column);
        WriteText(c.text);
        EXPECT_EQ(CursorRow(), c.end_row) << c.what;
        EXPECT_EQ(CursorColumn(), c.end_column) << c.what;
        EXPECT_EQ(ScreenRowText(1)[0], c.top_left_after) << c.what;
    }
}

// After the waiting scroll the old row 25 ('Y') is row 24 with "x" in its last cell; 0x1E is
// background 1 times 16 plus foreground 14.
TEST_F(ScreenTest, ScrollAfterTheBottomRightCellKeepsItsCharacter) {
    Fill('A');
    SetColours(14, 1);
    MoveCursor(25, 80);
    WriteText("xy");
    EXPECT_EQ(ScreenRowText(24), Text(79, 'Y') + "x");
    EXPECT_EQ(ScreenRowText(25), "y" + Text(79, ' '));
    EXPECT_EQ(ScreenAttribute(25, 1), 0x1E);
    EXPECT_EQ(ScreenAttribute(25, 2), 0x1E);  // the new row is blank in the current colours
}

TEST_F(ScreenTest, NewLineScrollsOnlyOnTheLastRow) {
    Fill('A');
    MoveCursor(24, 5);
    NewLine();
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorColumn(), 1);
    EXPECT_EQ(ScreenRowText(1)[0], 'A');
    NewLine();
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(ScreenRowText(1)[0], 'B');
    EXPECT_EQ(ScreenRowText(24)[0], 'Y');
    EXPECT_EQ(ScreenRowText(25), Text(80, ' '));
    // After the bottom-right cell the line end is the one scroll.
    MoveCursor(25, 80);
    WriteText("z");
    // Had the waiting scroll and the line end each scrolled, "z" would be on row 23 instead of 24.
    NewLine();
    EXPECT_EQ(ScreenRowText(24)[79], 'z');
    EXPECT_EQ(CursorRow(), 25);
    EXPECT_EQ(CursorColumn(), 1);
}

// TabTo blanks from the cursor up to the target column; a target behind the cursor first goes to
// the next row and blanks from column 1. Row 5 is 'E' and row 6 'F': 5 -> 12 blanks columns 5 to
// 11, and 70 -> 99 stops at column 80, blanking 70 to 79.
TEST_F(ScreenTest, TabToWritesBlanksOrGoesToTheNextRowFirst) {
    struct Case {
        std::int16_t column_before, tab_column;
        std::int16_t end_row, end_column;
        Text row5, row6_start;  // the rows afterwards (row 6 only its first 12 cells)
    } const cases[] = {
        {5, 12, 5, 12, "EEEE" + Text(7, ' ') + Text(69, 'E'), Text(12, 'F')},
        {12, 12, 5, 12, Text(80, 'E'), Text(12, 'F')},
        {20, 12, 6, 12, Text(80, 'E'), Text(11, ' ') + "F"},
        {20, 0, 6, 1, Text(80, 'E'), Text(12, 'F')},  // column 0 counts as column 1
        {70, 99, 5, 80, Text(69, 'E') + Text(10, ' ') + "E", Text(12, 'F')},
    };
    for (const Case& c : cases) {
        StartVirtualConsole();
        Fill('A');
        MoveCursor(5, c.column_before);
        TabTo(c.tab_column);
        const std::string what =
            std::to_string(c.column_before) + " -> " + std::to_string(c.tab_column);
        EXPECT_EQ(CursorRow(), c.end_row) << what;
        EXPECT_EQ(CursorColumn(), c.end_column) << what;
        EXPECT_EQ(ScreenRowText(5), c.row5) << what;
        EXPECT_EQ(ScreenRowText(6).substr(0, 12), c.row6_start) << what;
    }
}

// ScrollRect takes top, left, bottom, right and a count: positive moves rows up, negative down,
// and opened rows are blank. Here rows 2 to 5 by columns 2 to 4 move, so row 6 and columns 1 and 5
// keep their letters; counts 5 and -9, past the height of 4, blank it all.
TEST_F(ScreenTest, ScrollRectMovesTheRectangleOnly) {
    struct Case {
        std::int16_t count;
        // Rows 2..6 afterwards, columns 2..4 of the rectangle plus column 5
        // outside it.
        Text rows[5];
    } const cases[] = {
        {1, {"CCCB", "DDDC", "EEED", "   E", "FFFF"}},
        {2, {"DDDB", "EEEC", "   D", "   E", "FFFF"}},
        {-1, {"   B", "BBBC", "CCCD", "DDDE", "FFFF"}},
        {5, {"   B", "   C", "   D", "   E", "FFFF"}},  // more than the height: all blank
        {-9, {"   B", "   C", "   D", "   E", "FFFF"}},
        {0, {"BBBB", "CCCC", "DDDD", "EEEE", "FFFF"}},
    };
    for (const Case& c : cases) {
        StartVirtualConsole();
        Fill('A');
        SetColours(2, 3);
        ScrollRect(2, 2, 5, 4, c.count);
        for (int i = 0; i < 5; ++i)
            EXPECT_EQ(ScreenRowText(static_cast<std::int16_t>(2 + i)).substr(1, 4), c.rows[i])
                << "count " << c.count << " row " << 2 + i;
        EXPECT_EQ(ScreenRowText(3)[0], 'C') << "column 1 is outside the rectangle";
    }
    // Blanks brought in take the current colours.
    ScrollRect(1, 1, 25, 80, 1);
    // 0x32 is background 3 and foreground 2, from SetColours(2, 3) in the loop.
    EXPECT_EQ(ScreenAttribute(25, 40), 0x32);
    // A rectangle reaching past the screen is clipped, not refused.
    ScrollRect(20, 70, 40, 99, -1);
    // Clipped to rows 20 to 25 and columns 70 to 80, a scroll down by one blanks the 11 cells of
    // row 20 from column 70.
    EXPECT_EQ(ScreenRowText(20).substr(69), Text(11, ' '));
}

// The steps share one cursor and run in order. Size 0 hides it and a negative size shows it, both
// keeping the last size; other sizes are held within 10 to 99.
TEST_F(ScreenTest, CursorSizeAndVisibility) {
    struct Step {
        std::int16_t size;
        bool visible;
        std::int16_t kept_size;
    } const steps[] = {
        {0, false, 25},  // start: hidden, size 25
        {-1, true, 25},  // shown again with its last size
        {5, true, 10},   // kept within 10..99
        {100, true, 99}, {0, false, 99}, {-5, true, 99}, {50, true, 50},
    };
    for (const Step& step : steps) {
        SetCursor(step.size);
        EXPECT_EQ(CursorVisible(), step.visible) << step.size;
        EXPECT_EQ(CursorSize(), step.kept_size) << step.size;
    }
}

// An out-of-range coordinate is ignored while the other still applies: from (10, 20), (0, 5) keeps
// row 10 and takes column 5.
TEST_F(ScreenTest, OutOfRangePositionsAndColoursKeepWhatTheyCannotChange) {
    struct Step {
        std::int16_t row, column;
        std::int16_t end_row, end_column;
    } const steps[] = {
        {10, 20, 10, 20}, {0, 5, 10, 5}, {26, 7, 10, 7},
        {3, 81, 3, 7},    {-1, 0, 3, 7}, {25, 80, 25, 80},
    };
    for (const Step& step : steps) {
        MoveCursor(step.row, step.column);
        EXPECT_EQ(CursorRow(), step.end_row);
        EXPECT_EQ(CursorColumn(), step.end_column);
    }
    // A move wholly outside the screen changes nothing, not even the wait
    // after the bottom-right cell: the next character still scrolls.
    WriteText("x");
    MoveCursor(0, 0);
    WriteText("y");
    EXPECT_EQ(ScreenRowText(24).back(), 'x');
    EXPECT_EQ(ScreenRowText(25).front(), 'y');
    // A refused value, foreground 16 or background 99, leaves that half of the attribute as it
    // was, so (16, 4) keeps the 14 and (2, 99) keeps the 4.
    SetColours(14, 1);
    EXPECT_EQ(CurrentAttribute(), 0x1E);
    SetColours(16, 4);
    EXPECT_EQ(CurrentAttribute(), 0x4E);
    SetColours(2, 99);
    EXPECT_EQ(CurrentAttribute(), 0x42);
    SetColours(-1, -1);
    EXPECT_EQ(CurrentAttribute(), 0x42);
}

// A negative count writes nothing; two blanks from (2, 3) replace columns 3 and 4 in 0x4F, while
// column 5 keeps Fill's 0x07. An off-screen cell reads as blank with attribute 0, and ClearScreen
// homes the cursor and blanks rows in the current colours.
TEST_F(ScreenTest, BlanksClearAndReadCell) {
    Fill('A');
    SetColours(15, 4);
    MoveCursor(2, 3);
    WriteBlanks(-3);
    EXPECT_EQ(CursorColumn(), 3);
    WriteBlanks(2);
    EXPECT_EQ(ScreenRowText(2).substr(0, 6), "BB  BB");
    std::uint8_t character = 0, attribute = 0;
    ReadCell(2, 3, character, attribute);
    EXPECT_EQ(character, ' ');
    EXPECT_EQ(attribute, 0x4F);
    ReadCell(2, 5, character, attribute);
    EXPECT_EQ(character, 'B');
    EXPECT_EQ(attribute, 0x07);
    ReadCell(0, 81, character, attribute);
    EXPECT_EQ(character, ' ');
    EXPECT_EQ(attribute, 0);

    ClearScreen();
    EXPECT_EQ(CursorRow(), 1);
    EXPECT_EQ(CursorColumn(), 1);
    for (std::int16_t row : {1, 13, 25}) {
        EXPECT_EQ(ScreenRowText(row), Text(80, ' '));
        EXPECT_EQ(ScreenAttribute(row, 80), 0x4F);
    }
}

// The arrow heads read back as bytes 17 and 16 and come out in UTF-8 as U+25C4 and U+25BA, with
// byte 0xD5 as U+20AC: 3 + 1 + 1 + 3 + 3 = 11 bytes.
TEST_F(ScreenTest, ArrowHeadsReadBackAsCodePageBytes) {
    MoveCursor(1, 1);
    WriteText(Text(1, kArrowHeadLeft) + "ab" + kArrowHeadRight + "\xD5");
    std::uint8_t character = 0, attribute = 0;
    ReadCell(1, 1, character, attribute);
    EXPECT_EQ(character, 17);
    ReadCell(1, 4, character, attribute);
    EXPECT_EQ(character, 16);
    EXPECT_EQ(ScreenRowUtf8(1).substr(0, 11), "\u25C4ab\u25BA\u20AC");
}

}  // namespace
