/*
 * Drives the calendar pop-up with queued keys and checks the date it returns, the quarter it draws
 * in a framed window at the right edge of the screen, its colours and language, and that it leaves
 * the screen, cursor, colour schemes and exit keys as it found them. WorkDate, packed from
 * yyyymmdd digits, picks the starting day. When WorkDate is empty or names no real day, these
 * tests expect 29 February 2024. Dates come back as d/m/yyyy padded with blanks to ten characters,
 * and Esc returns an empty string.
 */
#include "popups/calendar.h"

#include <array>
#include <vector>

#include "console/console.h"
#include "console/window_stack.h"
#include "popup_fixture.h"

namespace {

using CalendarTest = PopupTest;

constexpr std::uint8_t kNormal = 0x07;     // scheme 1: 7 on 0
constexpr std::uint8_t kHighlight = 0x0F;  // scheme 0: 15 on 0
constexpr std::uint8_t kInput = 0x70;      // scheme 4: 0 on 7

// The inside of the calendar window on a screen row: columns 60 to 79.
Text Inside(const Screen& screen, int row) {
    // Row text is 0-based, so index 59 is column 60.
    return screen.Row(row).substr(59, 20);
}

Text Trimmed(const Text& text) {
    // A row that is all blanks trims to an empty string.
    const std::size_t first = text.find_first_not_of(' ');
    if (first == Text::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// A week row as drawn: seven cells of two places, Monday first, one blank
// between cells; 0 for a blank cell.
Text Week(const std::array<int, 7>& days) {
    Text row;
    for (int i = 0; i < 7; ++i) {
        if (i > 0) row += ' ';
        const int d = days[static_cast<std::size_t>(i)];
        // A one-digit day is right-aligned in its two places.
        row += d == 0 ? "  " : (d < 10 ? " " : "") + std::to_string(d);
    }
    return row;
}

TEST_F(CalendarTest, KeysMoveTheDayAcrossMonthsQuartersAndYears) {
    using namespace keys;
    struct Case {
        const char* work_date;  // yyyymmdd digits, "" for none
        std::vector<KeyCode> keys;
        const char* returned;
        const char* year_shown;   // in the top frame line at the last key
        const char* first_title;  // of the quarter shown at the last key
    };
    // Right and Left move one day; Up and Down move one week. PgDn and PgUp move three months and
    // clamp the day to the month's end: 30/11/2001 gives 28/2/2002, and 30/11/2003 gives
    // 29/2/2004. Home and End keep the day in January or December, and keys outside the table,
    // such as x, Enter and F1, are ignored.
    const Case cases[] = {
        {"20011231", {kRight, 'F'}, "1/1/2002  ", " 2002 ", "GENER"},
        {"20010101", {kLeft, 'F'}, "31/12/2000", " 2000 ", "OCTUBRE"},
        {"20010403", {kUp, 'F'}, "27/3/2001 ", " 2001 ", "GENER"},
        {"20010125", {kDown, 'F'}, "1/2/2001  ", " 2001 ", "GENER"},
        {"20010228", {kDown, 'F'}, "7/3/2001  ", " 2001 ", "GENER"},
        {"20010331", {kRight, 'F'}, "1/4/2001  ", " 2001 ", "ABRIL"},
        {"20010201", {kLeft, 'F'}, "31/1/2001 ", " 2001 ", "GENER"},
        {"20011130", {kPgDn, 'F'}, "28/2/2002 ", " 2002 ", "GENER"},
        {"20031130", {kPgDn, 'F'}, "29/2/2004 ", " 2004 ", "GENER"},
        {"20010831", {kPgDn, 'F'}, "30/11/2001", " 2001 ", "OCTUBRE"},
        {"20010331", {kPgUp, 'F'}, "31/12/2000", " 2000 ", "OCTUBRE"},
        {"20010515", {kPgUp, 'f'}, "15/2/2001 ", " 2001 ", "GENER"},
        {"20010210", {kHome, kAltF}, "10/1/2001 ", " 2001 ", "GENER"},
        {"20010810", {kHome, 'F'}, "10/1/2001 ", " 2001 ", "GENER"},
        {"20011110", {kEnd, 'F'}, "10/12/2001", " 2001 ", "OCTUBRE"},
        {"20010410", {kEnd, 'F'}, "10/12/2001", " 2001 ", "OCTUBRE"},
        {"20010405", {'F'}, "5/4/2001  ", " 2001 ", "ABRIL"},
        {"20010405", {kRight, kEsc}, "", " 2001 ", "ABRIL"},
        {"20010405", {'x', kEnter, kF1, kPgUp, kPgDn, 'F'}, "5/4/2001  ", " 2001 ", "ABRIL"},
        // No working date, or one that names no day: today's date.
        {"", {'F'}, "29/2/2024 ", " 2024 ", "GENER"},
        {"00000000", {'F'}, "29/2/2024 ", " 2024 ", "GENER"},
        {"20010230", {'F'}, "29/2/2024 ", " 2024 ", "GENER"},
        {"20011305", {'F'}, "29/2/2024 ", " 2024 ", "GENER"},
        // The calendar stays within the years of a yyyymmdd date.
        {"99991231", {kRight, kPgDn, 'F'}, "31/12/9999", " 9999 ", "OCTUBRE"},
        {"00010101", {kLeft, kUp, 'F'}, "1/1/0001  ", "    1 ", "GENER"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.work_date) + " -> " + c.returned);
        StartVirtualConsole();
        SetColourScheme("n");
        Screens.clear();
        WorkDate = *c.work_date == '\0' ? Text() : PackDigits(c.work_date);
        QueueAll(c.keys);
        EXPECT_EQ(Calendar(), c.returned);
        // One screen is captured for each key read, so the count equals the keys queued.
        EXPECT_EQ(Screens.size(), c.keys.size());
        const Screen last = LastScreen();
        // Columns 67 to 72 of the top frame line hold the year padded to six places, so year 1
        // shows as four blanks, 1 and a blank.
        EXPECT_EQ(last.Row(1).substr(66, 6), c.year_shown);
        // The first title of the quarter on row 3 tells which quarter holds the final day.
        EXPECT_EQ(Trimmed(Inside(last, 3)), c.first_title);
    }
}

TEST_F(CalendarTest, DrawsTheQuarterAtTheRightEdge) {
    // The day starts at 5 April 2001, as the highlight checks below show.
    QueueKeys({keys::kRight, keys::kEsc});
    EXPECT_EQ(Calendar(), "");
    ASSERT_EQ(Screens.size(), 2u);
    const Screen& screen = Screens[0];
    const Text rule7(7, '\xC4');
    // The frame covers columns 59 to 80: seven rule bytes on each side of the year.
    EXPECT_EQ(screen.Row(1).substr(58), "\xDA" + rule7 + " 2001 " + rule7 + "\xBF");
    EXPECT_EQ(screen.Row(24).substr(58), "\xC0" + Text(20, '\xC4') + "\xD9");
    EXPECT_EQ(screen.Row(12).substr(58, 1), "\xB3");
    EXPECT_EQ(screen.Row(12).substr(79, 1), "\xB3");
    // Nothing is drawn left of column 59.
    EXPECT_EQ(screen.Row(12).substr(0, 58), Text(58, ' '));
    EXPECT_EQ(Inside(screen, 2), "DL DT DC DJ DV DS DG");

    // April 2001 starts on a Sunday and needs all six week rows; May starts
    // on a Tuesday, June on a Friday.
    const std::vector<Text> expected = {
        "       ABRIL        ",
        Week({0, 0, 0, 0, 0, 0, 1}),
        Week({2, 3, 4, 5, 6, 7, 8}),
        Week({9, 10, 11, 12, 13, 14, 15}),
        Week({16, 17, 18, 19, 20, 21, 22}),
        Week({23, 24, 25, 26, 27, 28, 29}),
        Week({30, 0, 0, 0, 0, 0, 0}),
        "        MAIG        ",
        Week({0, 1, 2, 3, 4, 5, 6}),
        Week({7, 8, 9, 10, 11, 12, 13}),
        Week({14, 15, 16, 17, 18, 19, 20}),
        Week({21, 22, 23, 24, 25, 26, 27}),
        Week({28, 29, 30, 31, 0, 0, 0}),
        Week({0, 0, 0, 0, 0, 0, 0}),
        "        JUNY        ",
        Week({0, 0, 0, 0, 1, 2, 3}),
        Week({4, 5, 6, 7, 8, 9, 10}),
        Week({11, 12, 13, 14, 15, 16, 17}),
        Week({18, 19, 20, 21, 22, 23, 24}),
        Week({25, 26, 27, 28, 29, 30, 0}),
        Week({0, 0, 0, 0, 0, 0, 0}),
    };
    // Each month takes a title row and six week rows, so a quarter fills the 21 rows from 3 to 23.
    for (int row = 3; row <= 23; ++row)
        EXPECT_EQ(Inside(screen, row), expected[row - 3]) << "row " << row;

    EXPECT_EQ(screen.Attribute(3, 67), kNormal);     // title
    // Cell i of a week starts at column 60 + 3i: 5 April is the fourth cell of row 5, at column
    // 69, and the 6th is the fifth, at column 72.
    EXPECT_EQ(screen.Attribute(5, 69), kInput);      // 5 April, highlighted
    EXPECT_EQ(screen.Attribute(5, 72), kHighlight);  // 6 April
    EXPECT_EQ(screen.Attribute(9, 63), kHighlight);  // blank cell after 30 April
    // After Right the highlight has moved to the 6th.
    EXPECT_EQ(Screens[1].Attribute(5, 69), kHighlight);
    EXPECT_EQ(Screens[1].Attribute(5, 72), kInput);
}

TEST_F(CalendarTest, FebruaryOfFourWeeksLeavesTwoBlankRows) {
    // A month that starts on Monday and has 28 days fills exactly four week rows, 11 to 14.
    WorkDate = PackDigits("20100210");  // 1 February 2010 is a Monday
    QueueKeys({keys::kEsc});
    Calendar();
    const Screen screen = LastScreen();
    EXPECT_EQ(Trimmed(Inside(screen, 10)), "FEBRER");
    EXPECT_EQ(Inside(screen, 11), Week({1, 2, 3, 4, 5, 6, 7}));
    EXPECT_EQ(Inside(screen, 14), Week({22, 23, 24, 25, 26, 27, 28}));
    // The unused week rows stay blank but carry the same attribute as unselected day cells;
    // columns 60, 63 ... 78 sample each cell.
    for (int row : {15, 16}) {
        EXPECT_EQ(Inside(screen, row), Text(20, ' '));
        for (int column = 60; column <= 79; column += 3)
            EXPECT_EQ(screen.Attribute(row, column), kHighlight);
    }
}

// The titles of a quarter sit on rows 3, 10 and 17, so March, the third month of the first
// quarter, is on row 17.
TEST_F(CalendarTest, HeaderAndMonthNamesFollowTheLanguage) {
    struct Case {
        const char* language;
        const char* header;
        const char* march;  // upper-cased, accents kept
    };
    const Case cases[] = {
        {"CAT", "DL DT DC DJ DV DS DG", "MAR\x80"},  {"SPA", " L  M  X  J  V  S  D", "MARZO"},
        {"GLG", " L  M  X  J  V  S  D", "MAR\x80O"}, {"OCI", "DL DT DC DJ DD DS DG", "MAR\x80"},
        {"ENG", "DL DT DC DJ DV DS DG", "MAR\x80"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageCode = c.language;
        WorkDate = PackDigits("20010105");
        Screens.clear();
        QueueKeys({keys::kEsc});
        Calendar();
        EXPECT_EQ(Inside(LastScreen(), 2), c.header);
        EXPECT_EQ(Trimmed(Inside(LastScreen(), 17)), c.march);
    }
}

TEST_F(CalendarTest, LeavesScreenColoursCursorAndExitKeysAsItFoundThem) {
    // The test runs twice, with the cursor shown and with it hidden, to check that either state is
    // restored.
    for (bool cursor_on : {true, false}) {
        SCOPED_TRACE(cursor_on);
        FillScreen();
        // Exit keys are set beforehand so the test can check that the calendar gives the same set
        // back.
        SetExitKeys("ea", "d,3e00");
        const Text pressed = ExitKeysPressed;
        SetCursor(cursor_on ? 50 : 0);
        const Screen before = CurrentScreen();
        QueueKeys({keys::kPgDn, keys::kRight, 'F'});
        // PgDn from 5 April 2001 gives 5 July, and Right then gives the 6th.
        EXPECT_EQ(Calendar(), "6/7/2001  ");
        EXPECT_EQ(CurrentScreen().rows, before.rows);
        EXPECT_EQ(CurrentScreen().attributes, before.attributes);
        EXPECT_EQ(ExitKeysPressed, pressed);
        EXPECT_EQ(CursorVisible(), cursor_on);
        // Scheme 1 is current again, the scheme and window stacks are empty, and no WinPush.tmp
        // file is left behind.
        EXPECT_EQ(CurrentScheme, 1);
        EXPECT_EQ(SchemeStack, "");
        EXPECT_EQ(WinDepth, 0);
        EXPECT_FALSE(FileExists("WinPush.tmp"));
    }
}

TEST_F(CalendarTest, AltCDeliversTheDateAsTypedKeys) {
    // Alt-C opens the calendar from the key reader, and F hands 6 April to the caller as ten typed
    // characters, padding included, before the queued z.
    QueueKeys({keys::kAltC, keys::kRight, 'F', 'z'});
    EXPECT_EQ(NextKey(), keys::kAltC);
    EXPECT_EQ(NextCharacters(10), "6/4/2001  ");
    EXPECT_EQ(NextKey(), 'z');
}

}  // namespace
