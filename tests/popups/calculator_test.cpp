/*
 * Drives the calculator pop-up through queued keys on a virtual console and checks three things:
 * the number it hands back, the rows where it draws its 26-column box, and the tape file it leaves
 * in the terminal directory. Each test queues keys, calls Calculator(), then inspects the captured
 * Screens, LastScreen() or the file. Removing the tape file first makes the calculator start from
 * its defaults: an empty tape, entry 0, and the box at column 1 on rows 23 to 25. The helpers
 * below rebuild whole expected box rows, so each assertion compares a full 26-column string.
 */
#include "popups/calculator.h"

#include <string>
#include <utility>
#include <vector>

#include "console/console.h"
#include "console/window_stack.h"
#include "popup_fixture.h"

namespace {

using namespace std::string_literals;
using CalculatorTest = PopupTest;

const Text kVertical = "\xB3";
const Text kRule(24, '\xC4');
// Each rule is 26 bytes, an end byte on each side of the 24-byte kRule, which is the width that
// Box() cuts out of a row.
const Text kTopRule = "\xDA" + kRule + "\xBF";
const Text kTeeRule = "\xC3" + kRule + "\xB4";
const Text kBottomRule = "\xC0" + kRule + "\xD9";

// Precondition: text.size() must not exceed width, since the subtraction is unsigned.
Text RightAligned(const Text& text, std::size_t width) {
    return Text(width - text.size(), ' ') + text;
}

// A number as the calculator shows it: a sign place, then the digits
// right-aligned in 21 places (decimal point "'", thousands ".", the default
// settings).
Text Shown(const Text& number) {
    // The minus takes the sign place and is dropped from the digits: "-2'68" becomes "-", then 17
    // blanks, then "2'68". number must not be empty.
    if (number[0] == '-') return "-" + RightAligned(number.substr(1), 21);
    return " " + RightAligned(number, 21);
}
// Bar, 22 places of number, a blank, the operator, bar: 26 columns in all.
Text TapeLine(const Text& number, char op) {
    return kVertical + Shown(number) + " " + op + kVertical;
}
// Two blanks stand where a tape row has a blank and an operator, so the width stays 26.
Text EntryLine(const Text& number) {
    return kVertical + Shown(number) + "  " + kVertical;
}

// The 26 columns of the box on a screen row.
Text Box(const Screen& screen, int row, int left = 1) {
    // left is a 1-based screen column, hence the -1 on the string index.
    return screen.Row(row).substr(left - 1, 26);
}

void QueueTyped(const Text& typed) {
    QueueText(typed);
}

// The number handed back is the entry times 100, written without thousands marks and with "." as
// the point: "2'5" gives "250", "0'00001" gives ".001", and 0 gives "0".
TEST_F(CalculatorTest, SequencesOfKeysGiveTapeEntryAndHandedBackNumber) {
    struct Case {
        const char* keys;                                // then F
        std::vector<std::pair<const char*, char>> tape;  // oldest first
        const char* entry;
        const char* handed_back;
        int beeps;
    };
    // With + or -, % takes that percent of the total (10% of 200 is 20); with *, it turns the
    // typed number into a fraction (5 becomes 0'05), so 100 * 5% = 5.
    const Case cases[] = {
        {"5+3=", {{"5", '+'}, {"3", '='}, {"8", ' '}}, "8", "800", 0},
        {"200+10%=", {{"200", '+'}, {"10", '%'}, {"20", '='}, {"220", ' '}}, "220", "22000", 0},
        {"100-5%=", {{"100", '-'}, {"5", '%'}, {"5", '='}, {"95", ' '}}, "95", "9500", 0},
        {"100*5%=", {{"100", '*'}, {"5", '%'}, {"0'05", '='}, {"5", ' '}}, "5", "500", 0},
        {"10/4=", {{"10", '/'}, {"4", '='}, {"2'5", ' '}}, "2'5", "250", 0},
        {"1/3=",
         {{"1", '/'}, {"3", '='}, {"0'333333333333333", ' '}},
         "0'333333333333333",
         "33.3333333333333",
         0},
        {"5++", {{"5", '+'}, {"5", '+'}}, "10", "1000", 0},
        {"2+3*4=", {{"2", '+'}, {"3", '*'}, {"4", '='}, {"20", ' '}}, "20", "2000", 0},
        {"5+3\r", {{"5", '+'}, {"3", '='}, {"8", ' '}}, "8", "800", 0},
        {"10T/3=",
         {{"-10", '/'}, {"3", '='}, {"-3'33333333333333", ' '}},
         "-3'33333333333333",
         "-333.333333333333",
         0},
        {"1.1*3=", {{"1'1", '*'}, {"3", '='}, {"3'3", ' '}}, "3'3", "330", 0},
        {"1234567+", {{"1.234.567", '+'}}, "1.234.567", "123456700", 0},
        // "=" with no number being typed does nothing.
        {"=", {}, "0", "0", 0},
        {"5+=", {{"5", '+'}}, "5", "500", 0},
        // C: clear entry while typing, else clear all but the operator.
        {"12+7C", {{"12", '+'}}, "12", "1200", 0},
        {"3*C5=", {{"3", '*'}, {"5", '='}, {"0", ' '}}, "0", "0", 0},
        // R rounds to hundredths, halves to even, and replaces the total.
        {"2.678R", {{"2'68", 'R'}}, "2'68", "268", 0},
        {"2.671r", {{"2'67", 'R'}}, "2'67", "267", 0},
        {"2.678TR", {{"-2'68", 'R'}}, "-2'68", "-268", 0},
        {"5+2.678R=", {{"5", '+'}, {"2'68", 'R'}, {"2'68", '='}, {"5'36", ' '}}, "5'36", "536", 0},
        {"50%", {{"50", '%'}}, "0'5", "50", 0},
        // Typing, the point, rubbing out, the sign.
        {"5.125", {}, "5'125", "512.5", 0},
        {"0.00001", {}, "0'00001", ".001", 0},
        {"1..5", {}, "1'5", "150", 0},
        {"123\b", {}, "12", "1200", 0},
        {"1.25\b", {}, "1'2", "120", 0},
        {"1.\b\b5", {}, "5", "500", 0},
        {"3+5\b=", {{"3", '+'}}, "0", "300", 0},  // rubbed out to 0: nothing typed
        {"5t", {}, "-5", "-500", 0},
        {"0.1234567890123456", {}, "0'123456789012345", "12.3456789012345", 1},
        // Division by zero beeps and changes neither the total nor the tape.
        {"8/0=2=", {{"8", '/'}, {"2", '='}, {"4", ' '}}, "4", "400", 1},
        {"8/0+", {{"8", '/'}}, "0", "0", 1},
        // Keys outside the table are ignored.
        {"5x?A+3=", {{"5", '+'}, {"3", '='}, {"8", ' '}}, "8", "800", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keys);
        // A fresh console for each case keeps one case's queued keys and captured screens out of
        // the next.
        StartVirtualConsole();
        SetColourScheme("n");
        std::filesystem::remove(dir_ / "term" / "NUVCALC.TMP");
        Screens.clear();
        // The F appended to every case accepts, so each case ends with a handed-back number.
        QueueTyped(Text(c.keys) + "F");
        EXPECT_EQ(Calculator(), c.handed_back);
        EXPECT_EQ(BeepCount(), c.beeps);

        const Screen screen = LastScreen();
        // The n tape entries sit directly above row 23, oldest highest: three entries fill rows 20
        // to 22, and the top rule moves up to row 19.
        const int n = static_cast<int>(c.tape.size());
        for (int k = 0; k < n; ++k)
            EXPECT_EQ(Box(screen, 23 - n + k), TapeLine(c.tape[k].first, c.tape[k].second))
                << "tape line " << k;
        if (n > 0) {
            EXPECT_EQ(Box(screen, 22 - n), kTopRule);
        }
        // With no entries the box is only three rows high, and row 23 carries the top rule instead
        // of the tee.
        EXPECT_EQ(Box(screen, 23), n > 0 ? kTeeRule : kTopRule);
        EXPECT_EQ(Box(screen, 24), EntryLine(c.entry));
        EXPECT_EQ(Box(screen, 25), kBottomRule);
    }
}

// The first * only sets the operator; each later * squares the total, so the sixth would pass
// 1e512 and is the one refused, with one beep.
TEST_F(CalculatorTest, AResultBeyondTheLargestNumberIsRefused) {
    // Each "*" squares the total: 1e16, 1e32 .. 1e256, then beyond.
    QueueTyped("9999999999999999******F");
    const Text handed_back = Calculator();
    EXPECT_EQ(BeepCount(), 1);
    // The total kept is the last accepted one, near 1e256, so the handed-back number, times 100,
    // runs past 250 digits with no point.
    EXPECT_GT(handed_back.size(), 250u);
    EXPECT_EQ(handed_back.find_first_not_of("0123456789"), Text::npos);
}

// F, f and Alt-F all accept and hand back 700; Esc hands back an empty string.
TEST_F(CalculatorTest, AcceptKeysAndEsc) {
    struct Case {
        std::vector<KeyCode> keys;
        const char* handed_back;
    };
    const Case cases[] = {
        {{'7', 'F'}, "700"},
        {{'7', 'f'}, "700"},
        {{'7', keys::kAltF}, "700"},
        {{'7', keys::kEsc}, ""},
    };
    for (const Case& c : cases) {
        std::filesystem::remove(dir_ / "term" / "NUVCALC.TMP");
        QueueAll(c.keys);
        EXPECT_EQ(Calculator(), c.handed_back);
    }
}

TEST_F(CalculatorTest, FirstOpeningShowsAnEmptyTapeAtTheLeft) {
    // FillScreen puts known text under the box, so any row the calculator fails to restore shows
    // up.
    FillScreen();
    const Screen before = CurrentScreen();
    QueueKeys({keys::kEsc});
    EXPECT_EQ(Calculator(), "");
    const Screen open = LastScreen();
    // Only the first 26 columns of rows 23 to 25 change when the box opens.
    for (int row = 1; row <= 22; ++row) EXPECT_EQ(open.Row(row), before.Row(row)) << row;
    EXPECT_EQ(open.Row(23), kTopRule + before.Row(23).substr(26));
    EXPECT_EQ(open.Row(24), EntryLine("0") + before.Row(24).substr(26));
    EXPECT_EQ(open.Row(25), kBottomRule + before.Row(25).substr(26));
    // Once the calculator returns, every character and attribute it covered is back.
    EXPECT_EQ(CurrentScreen().rows, before.rows);
    EXPECT_EQ(CurrentScreen().attributes, before.attributes);
    // Leaving with Esc still writes the tape file.
    EXPECT_TRUE(FileExists("term/NUVCALC.TMP"));
    EXPECT_EQ(WinDepth, 0);
    EXPECT_EQ(SchemeStack, "");
}

TEST_F(CalculatorTest, TapeFileAfterLeaving) {
    QueueTyped("5+3=");
    QueueKeys({keys::kEsc});
    Calculator();
    // The header is: box left column, row of the oldest shown tape line (23 minus the three
    // entries), entry, total. The 22 tape lines follow, with blank lines in front and the oldest
    // entry first.
    Text expected = "1,20,8,8\r\n0,0,0,0\r\n\"\x1b\",\"\"\r\n";
    for (int k = 1; k <= 19; ++k) expected += "0,0,0,\" \"\r\n";
    expected += "5,0,0,\"+\"\r\n3,0,0,\"=\"\r\n8,0,0,\" \"\r\n";
    EXPECT_EQ(ReadFile("term/NUVCALC.TMP"), expected);

    // A number being typed, a pending operator and decimals.
    QueueTyped("C.5*2.25");
    QueueKeys({keys::kAltF});
    EXPECT_EQ(Calculator(), "225");
    const Text file = ReadFile("term/NUVCALC.TMP");
    // The ""s literal is needed because the expected text holds a zero byte, which would end a
    // plain C string literal.
    EXPECT_EQ(FirstLines(file, 3), "1,19,2.25,0.5\r\n0,-1,-1,2\r\n\"\x00!\",\"*\"\r\n"s);
    EXPECT_EQ(file.substr(file.size() - 14), "0.5,-1,1,\"*\"\r\n");
}

TEST_F(CalculatorTest, ReopeningShowsTheStateAsItWasLeft) {
    FillScreen();
    QueueTyped("12+3");
    QueueKeys({keys::kRight, keys::kRight, keys::kEsc});
    // Right twice moves the box from column 1 to column 3 before Esc saves the state.
    EXPECT_EQ(Calculator(), "");
    const Screen left = LastScreen();

    Screens.clear();
    QueueTyped("=F");
    // "=" completes the saved 12 + 3, so 15 is handed back as 1500.
    EXPECT_EQ(Calculator(), "1500");
    // Screens.front() is the first drawing after reopening, made before "=" is read.
    const Screen reopened = Screens.front();
    EXPECT_EQ(reopened.rows, left.rows);
    EXPECT_EQ(Box(reopened, 22, 3), TapeLine("12", '+'));
    EXPECT_EQ(Box(reopened, 24, 3), EntryLine("3"));
}

TEST_F(CalculatorTest, TheBoxMovesAndWraps) {
    FillScreen();
    const Screen before = CurrentScreen();
    QueueKeys(
        {keys::kLeft, keys::kRight, keys::kRight, keys::kCtrlRight, keys::kCtrlLeft, keys::kEsc});
    Calculator();
    // Screens[i] is the screen in place when key i is read. Left from column 1 wraps to 55, the
    // last left edge at which 26 columns fit in 80, and Right from 55 wraps back to 1.
    const int lefts[] = {1, 55, 1, 2, 3, 2};
    ASSERT_EQ(Screens.size(), 6u);
    for (std::size_t i = 0; i < 6; ++i) {
        const Screen& screen = Screens[i];
        const int left = lefts[i];
        SCOPED_TRACE(left);
        EXPECT_EQ(Box(screen, 23, left), kTopRule);
        EXPECT_EQ(Box(screen, 24, left), EntryLine("0"));
        EXPECT_EQ(Box(screen, 25, left), kBottomRule);
        // What lay under the box's previous place has come back.
        for (int row = 23; row <= 25; ++row) {
            const Text& now = screen.Row(row);
            const Text& then = before.Row(row);
            // The box covers the 0-based indices left - 1 to left + 24, so left + 25 is the first
            // index after it.
            EXPECT_EQ(now.substr(0, left - 1), then.substr(0, left - 1));
            EXPECT_EQ(now.substr(left + 25), then.substr(left + 25));
        }
    }
    EXPECT_EQ(CurrentScreen().rows, before.rows);
    // The box's last left column, 2, is saved as the first number in the file.
    EXPECT_EQ(ReadFile("term/NUVCALC.TMP").substr(0, 5), "2,23,");
}

TEST_F(CalculatorTest, TapeKeepsTheLast22EntriesAndShows21) {
    // With 23 entries, the file keeps the newest 22 (2 to 23) and the box shows 21 (3 to 23) on
    // rows 2 to 22, under a top rule on row 1.
    for (int k = 1; k <= 23; ++k) QueueTyped(std::to_string(k) + "+");
    QueueKeys({keys::kEsc});
    Calculator();
    // After 21 entries the oldest shown sits on row 2 under the top rule.
    const std::size_t keys_of_21_entries = 9 * 2 + 12 * 3;  // "1+" .. "9+", "10+" .. "21+"
    // Screens[54] is the screen read after all 54 keys of the first 21 entries.
    const Screen& at21 = Screens[keys_of_21_entries];
    EXPECT_EQ(Box(at21, 1), kTopRule);
    EXPECT_EQ(Box(at21, 2), TapeLine("1", '+'));
    const Screen last = LastScreen();
    EXPECT_EQ(Box(last, 1), kTopRule);
    EXPECT_EQ(Box(last, 2), TapeLine("3", '+'));
    EXPECT_EQ(Box(last, 22), TapeLine("23", '+'));

    const Text file = ReadFile("term/NUVCALC.TMP");
    // Left 1 and oldest shown row 2; the check stops at the first digit of the total, 276 (1 + 2 +
    // ... + 23).
    EXPECT_EQ(file.substr(0, 5), "1,2,2");
    // Entry 1 was dropped from the file when the 23rd entry arrived.
    EXPECT_EQ(file.substr(FirstLines(file, 3).size(), 11), "2,0,0,\"+\"\r\n");
    EXPECT_EQ(file.substr(file.size() - 12), "23,0,0,\"+\"\r\n");
}

TEST_F(CalculatorTest, ClearingThreeTimesEmptiesTheViewButNotTheTape) {
    FillScreen();
    const Screen before = CurrentScreen();
    QueueTyped("5+7CCC");
    QueueKeys({keys::kEsc});
    Calculator();
    // Seven keys give seven screens: Screens[5] follows the second C, and Screens[6] the third.
    ASSERT_EQ(Screens.size(), 7u);
    EXPECT_EQ(Box(Screens[5], 24), EntryLine("0"));  // all clear
    EXPECT_EQ(Box(Screens[5], 22), TapeLine("5", '+'));
    const Screen& cleared = Screens[6];
    for (int row = 1; row <= 22; ++row) EXPECT_EQ(cleared.Row(row), before.Row(row)) << row;
    EXPECT_EQ(Box(cleared, 23), kTopRule);
    const Text file = ReadFile("term/NUVCALC.TMP");
    // The emptied view is saved as oldest shown row 23, yet the file still holds the 5 + entry.
    EXPECT_EQ(file.substr(0, 5), "1,23,");
    EXPECT_EQ(file.substr(file.size() - 11), "5,0,0,\"+\"\r\n");

    // The next entry shows only itself.
    Screens.clear();
    QueueTyped("2=");
    QueueKeys({keys::kEsc});
    Calculator();
    const Screen next = LastScreen();
    // After reopening, only what was entered since the view was emptied is shown, so the top rule
    // sits on row 20.
    EXPECT_EQ(Box(next, 20), kTopRule);
    EXPECT_EQ(Box(next, 21), TapeLine("2", '='));
    EXPECT_EQ(Box(next, 22), TapeLine("2", ' '));
}

TEST_F(CalculatorTest, AltXDeliversTheNumberAsTypedKeysAndDoesNotNest) {
    QueueKeys({keys::kAltX, '5', keys::kAltX, '.', '2', 'F', 'z'});
    EXPECT_EQ(NextKey(), keys::kAltX);
    // Alt-X pressed inside the calculator opens no second one; F hands back 5.2 as the three
    // characters "520".
    EXPECT_EQ(NextCharacters(3), "520");
    EXPECT_EQ(NextKey(), 'z');
    // InCalculator is back to 0 once the pop-up has returned.
    EXPECT_EQ(InCalculator, 0);
}

}  // namespace
