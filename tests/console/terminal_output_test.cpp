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

// The field editor's two heights must look different: overwrite (100,
// kept as 99) a block, insert (50) a bar. A shape is sent only when it
// changes, also across hiding and showing the cursor.
TEST_F(TerminalOutputTest, CursorShapeFollowsTheTypingMode) {
    Update();
    MoveCursor(2, 2);
    struct Step {
        std::int16_t size;
        const char* sent;
    } const steps[] = {
        {100, "\x1b[2 q\x1b[?25h"},  // overwrite: block
        {50, "\x1b[6 q"},            // insert: bar
        {0, "\x1b[?25l"},
        {50, "\x1b[?25h"},  // shown again, same shape: nothing more
        {74, ""},
        {75, "\x1b[2 q"},
        {25, "\x1b[4 q"},  // lower than half: underline
        {49, ""},
    };
    bool first = true;
    for (const Step& step : steps) {
        SetCursor(step.size);
        std::string expected = step.sent;
        if (first) expected = "\x1b[2;2H" + expected;
        first = false;
        EXPECT_EQ(Update(), expected) << step.size;
    }
}

// Taking the terminal over asks for Esc-prefixed Meta and Alt; giving it
// back turns every mode off again and restores the terminal's own cursor
// shape where the program may have changed it.
TEST(TerminalModes, TakeOverAndGiveBackPairUp) {
    const std::string enter = TakeOverSequence("<enter>");
    EXPECT_EQ(enter.rfind("<enter>", 0), 0u);
    for (const char* mode : {"1000", "1003", "1006", "1036", "1039"}) {
        const std::string on = std::string("\x1b[?") + mode + "h";
        const std::string off = std::string("\x1b[?") + mode + "l";
        EXPECT_NE(enter.find(on), std::string::npos) << mode;
        EXPECT_NE(GiveBackSequence({true, true}, "<leave>").find(off), std::string::npos) << mode;
    }
    const std::string with_shape = GiveBackSequence({true, true}, "<leave>");
    EXPECT_NE(with_shape.find("\x1b[0 q"), std::string::npos);
    EXPECT_EQ(with_shape.substr(with_shape.size() - 7), "<leave>");
    EXPECT_EQ(GiveBackSequence({true, false}, "").find(" q"), std::string::npos);
}

// The request to grow asks for 80 x 25 and keeps a dimension that is
// already larger.
TEST(TerminalResize, RequestKeepsTheLargerDimension) {
    EXPECT_EQ(ResizeRequest(24, 80), "\x1b[8;25;80t");
    EXPECT_EQ(ResizeRequest(24, 132), "\x1b[8;25;132t");
    EXPECT_EQ(ResizeRequest(50, 70), "\x1b[8;50;80t");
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
    // Code page 850 texts (n tilde, i acute) reach the terminal as UTF-8.
    RenderSizeNotice(20, 70,
                     "Ventana demasiado peque\xA4"
                     "a: ",
                     "Hace falta una ventana de 80 x 25 como m\xA1nimo.", shown_, notice);
    EXPECT_NE(notice.find("\x1b[1;1HVentana demasiado peque\xC3\xB1"
                          "a: 70 x 20."),
              std::string::npos);
    EXPECT_NE(notice.find("\x1b[2;1HHace falta una ventana de 80 x 25 como m\xC3\xADnimo."),
              std::string::npos);
    // A narrow terminal gets the lines cut to its width, a low one only
    // the lines it has.
    std::string narrow;
    RenderSizeNotice(1, 12, "Finestra massa petita: ", "Cal", shown_, narrow);
    EXPECT_NE(narrow.find("\x1b[1;1HFinestra mas"), std::string::npos);
    EXPECT_EQ(narrow.find("Finestra mass"), std::string::npos);
    EXPECT_EQ(narrow.find("Cal"), std::string::npos);
    // The screen comes back whole once the window is large enough.
    const std::string redraw = Update();
    EXPECT_EQ(redraw.rfind("\x1b[?25l\x1b[0m\x1b[H\x1b[2J", 0), 0u);
    EXPECT_GT(redraw.size(), 2000u);
}

}  // namespace
