#include "console/terminal_output.h"

#include <gtest/gtest.h>

#include "console/console.h"
#include "console/virtual_console.h"

namespace {

class TerminalOutputTest : public ::testing::Test {
  protected:
    void SetUp() override { StartVirtualConsole(); }

    std::string Update() {
        std::string out;
        RenderScreenUpdate(Screen(), capabilities_, shown_, out);
        return out;
    }

    TerminalCapabilities capabilities_{true, true};
    ShownScreen shown_;
};

TEST_F(TerminalOutputTest, FullRedrawOfABlankScreen) {
    std::string expected = "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    for (int row = 1; row <= 25; ++row) {
        expected += "\x1b[" + std::to_string(row) + ";1H";
        if (row == 1) expected += "\x1b[0;37;40m";
        expected += std::string(80, ' ');
    }
    EXPECT_EQ(Update(), expected);
    EXPECT_EQ(Update(), "");  // nothing changed: nothing sent
}

TEST_F(TerminalOutputTest, OneCellChangeSendsOnlyThatCell) {
    Update();
    SetColours(14, 1);
    MoveCursor(3, 5);
    WriteText("\x82");
    EXPECT_EQ(Update(), "\x1b[3;5H\x1b[0;93;44m\xC3\xA9");
    // Writing the same again changes no cell.
    MoveCursor(3, 5);
    WriteText("\x82");
    EXPECT_EQ(Update(), "");
}

TEST_F(TerminalOutputTest, NeighbouringCellsShareOnePositionAndColourChange) {
    Update();
    SetColours(15, 4);
    MoveCursor(25, 79);
    WriteText("\xD5\xC9");  // euro, box corner, ending in the bottom-right cell
    MoveCursor(1, 1);
    SetColours(0, 7);
    WriteText("x");
    EXPECT_EQ(Update(),
              "\x1b[1;1H\x1b[0;30;47mx"
              "\x1b[25;79H\x1b[0;97;41m\xE2\x82\xAC\xE2\x95\x94");
}

TEST_F(TerminalOutputTest, CursorPlacementShapeAndVisibility) {
    Update();
    MoveCursor(4, 7);
    SetCursor(20);
    EXPECT_EQ(Update(), "\x1b[4;7H\x1b[4 q\x1b[?25h");
    SetCursor(100);
    EXPECT_EQ(Update(), "\x1b[2 q");
    MoveCursor(4, 8);
    EXPECT_EQ(Update(), "\x1b[4;8H");
    // Drawing hides the cursor while cells change, then shows it again.
    WriteText("a");
    EXPECT_EQ(Update(), "\x1b[?25l\x1b[4;8H\x1b[0;37;40ma\x1b[4;9H\x1b[?25h");
    SetCursor(0);
    EXPECT_EQ(Update(), "\x1b[?25l");
    // Without DECSCUSR the shape is left alone.
    capabilities_.cursor_shape = false;
    SetCursor(-1);
    EXPECT_EQ(Update(), "\x1b[?25h");
}

TEST_F(TerminalOutputTest, ColoursInPcOrder) {
    struct Case {
        std::uint8_t attribute;
        const char* sixteen;
        const char* eight;
    } const cases[] = {
        {0x07, "\x1b[0;37;40m", "\x1b[0;37;40m"},
        {0x1F, "\x1b[0;97;44m", "\x1b[0;1;37;44m"},  // bright white on blue
        {0x4E, "\x1b[0;93;41m", "\x1b[0;1;33;41m"},  // yellow on red
        {0x70, "\x1b[0;30;47m", "\x1b[0;30;47m"},
        {0x8A, "\x1b[0;92;100m", "\x1b[0;1;5;32;40m"},  // bright green on dark grey
        {0x36, "\x1b[0;33;46m", "\x1b[0;33;46m"},       // brown on cyan
        {0x25, "\x1b[0;35;42m", "\x1b[0;35;42m"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(AttributeSequence(c.attribute, {true, false}), c.sixteen) << int(c.attribute);
        EXPECT_EQ(AttributeSequence(c.attribute, {false, false}), c.eight) << int(c.attribute);
    }
}

TEST_F(TerminalOutputTest, SizeNoticeThenFullRedraw) {
    Update();
    std::string notice;
    RenderSizeNotice(20, 70, shown_, notice);
    EXPECT_NE(notice.find("80 x 25"), std::string::npos);
    EXPECT_NE(notice.find("(70 x 20)"), std::string::npos);
    // The screen comes back whole once the window is large enough.
    const std::string redraw = Update();
    EXPECT_EQ(redraw.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_GT(redraw.size(), 2000u);
}

}  // namespace
