/*
 * Exercises the colour-scheme code letters, the push/pop scheme stack, blank codes and
 * window-relative cursor placement on the virtual console. SetUp starts a fresh virtual console
 * and fills ColourTable so that each of the five schemes has its own colour pair. That makes the
 * current attribute alone tell which scheme is in force. Tests call SetColourScheme, then compare
 * CurrentScheme, CurrentAttribute and SchemeStack. The window test writes WinDepth and the Win*
 * globals directly before asking for inner bounds and locating the cursor.
 */
#include "console/colour_schemes.h"

#include <gtest/gtest.h>

#include "app/session_config.h"
#include "console/console.h"
#include "console/virtual_console.h"

namespace {

class ColourSchemeTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartVirtualConsole();
        // Distinct colours per scheme, so the attribute tells the scheme:
        // scheme s is foreground s + 1 on background s + 8.
        for (int s = 0; s < 5; ++s) {
            ColourTable[0][s] = static_cast<std::int16_t>(s + 1);
            ColourTable[1][s] = static_cast<std::int16_t>(s + 8);
        }
    }
    // Background goes in the high nibble and foreground in the low: scheme 4 gives (4 + 8) * 16 +
    // 5 = 197, that is 0xC5.
    static std::uint8_t SchemeAttribute(int s) {
        return static_cast<std::uint8_t>((s + 8) * 16 + s + 1);
    }
};

TEST_F(ColourSchemeTest, CodeLettersSelectSchemes) {
    struct Case {
        const char* code;
        std::int16_t scheme;
    } const cases[] = {
        {"n", 1},  {"h", 0},  {"r", 2},  {"rh", 2}, {"u", 4}, {"H", 0},
        {"nr", 3}, {"RN", 3}, {"un", 4}, {"ur", 4}, {"x", 0}, {"n  ", 1},
    };
    for (const Case& c : cases) {
        // SetUp runs again so each case starts on a fresh console and table. Selecting "n" first
        // means a code that failed to change anything would show as scheme 1.
        SetUp();
        SetColourScheme("n");
        SetColourScheme(c.code);
        EXPECT_EQ(CurrentScheme, c.scheme) << c.code;
        EXPECT_EQ(CurrentAttribute(), SchemeAttribute(c.scheme)) << c.code;
        EXPECT_TRUE(SchemeStack.empty()) << c.code;
    }
}

TEST_F(ColourSchemeTest, CodeIsUpperCasedInThePlaceOfTheCaller) {
    Text code = "+rh";
    SetColourScheme(code);
    EXPECT_EQ(code, "+RH");
}

TEST_F(ColourSchemeTest, PushAndPopRestoreTheSchemeInForce) {
    SetColourScheme("u");
    SetColourScheme("+rh");
    EXPECT_EQ(CurrentScheme, 2);
    // The pushed entry is the scheme in force before the push, stored as one byte: 4, from "u".
    EXPECT_EQ(SchemeStack, Text(1, '\x04'));
    SetColourScheme("+n");
    SetColourScheme("-");
    EXPECT_EQ(CurrentScheme, 2);
    SetColourScheme("-");
    EXPECT_EQ(CurrentScheme, 4);
    EXPECT_EQ(CurrentAttribute(), SchemeAttribute(4));
    EXPECT_TRUE(SchemeStack.empty());
    // A pop with nothing pushed selects the highlight scheme.
    SetColourScheme("-");
    EXPECT_EQ(CurrentScheme, 0);
    EXPECT_EQ(CurrentAttribute(), SchemeAttribute(0));
    // "-" wins over any letter; "+-" pushes, then pops what it pushed.
    SetColourScheme("n");
    SetColourScheme("+-u");
    EXPECT_EQ(CurrentScheme, 1);
    EXPECT_TRUE(SchemeStack.empty());
}

TEST_F(ColourSchemeTest, EmptyOrBlankCodeChangesNothing) {
    SetColourScheme("u");
    SetColours(3, 5);
    for (const char* code : {"", " ", "  "}) {
        SetColourScheme(code);
        EXPECT_EQ(CurrentScheme, 4) << '"' << code << '"';
        // 0x53 is foreground 3 on background 5 from SetColours, not scheme 4's 0xC5, so a blank
        // code does not even reapply the scheme's colours.
        EXPECT_EQ(CurrentAttribute(), 0x53) << '"' << code << '"';
        EXPECT_TRUE(SchemeStack.empty());
    }
}

TEST_F(ColourSchemeTest, PositionsRelativeToTheCurrentWindow) {
    EXPECT_EQ(WindowInnerTop(), 1);
    EXPECT_EQ(WindowInnerLeft(), 1);
    EXPECT_EQ(WindowInnerRight(), 80);
    MoveCursor(7, 7);
    LocateInWindow(0, 0);  // no window: out of range, the cursor stays
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_EQ(CursorColumn(), 7);
    LocateInWindow(3, 4);
    EXPECT_EQ(CursorRow(), 3);
    EXPECT_EQ(CursorColumn(), 4);

    // One open window whose frame spans rows 5..15 and columns 10..60. Its inner area starts one
    // cell inside the frame, so the inner right edge is 60 - 1 = 59.
    WinDepth = 1;
    WinTop = 5;
    WinLeft = 10;
    WinBottom = 15;
    WinRight = 60;
    EXPECT_EQ(WindowInnerTop(), 6);
    EXPECT_EQ(WindowInnerLeft(), 11);
    EXPECT_EQ(WindowInnerRight(), 59);
    LocateInWindow(0, 0);  // the frame's top-left corner
    EXPECT_EQ(CursorRow(), 5);
    EXPECT_EQ(CursorColumn(), 10);
    LocateInWindow(1, 1);
    EXPECT_EQ(CursorRow(), 6);
    EXPECT_EQ(CursorColumn(), 11);
}

}  // namespace
