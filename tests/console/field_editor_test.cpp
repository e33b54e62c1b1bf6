// The field editor driven through the virtual console: key sequences in,
// text, cursor place and ending key out, plus what the field looks like on
// the screen.
#include "console/field_editor.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <random>
#include <string>
#include <vector>

#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/virtual_console.h"
#include "popups/hot_keys.h"
#include "support/scratch_dir.h"

namespace {

using keys::kCtrlC;
using keys::kCtrlV;
using keys::kCtrlY;
using keys::kF2;
using keys::kSpace;

// The field of most tests sits at row 5, column 10 of the screen.
constexpr std::int16_t kRow = 5;
constexpr std::int16_t kColumn = 10;

struct Outcome {
    Text text;
    int position;
    KeyCode key;
};

class FieldEditorTest : public ::testing::Test {
  protected:
    void SetUp() override {
        StartVirtualConsole();
        RegisterPopupHotKeys();
        SetExitKeys("-", "");  // drop a copy another test left saved
        SetExitKeys("ev", "");
        SetFieldChoices("");
        SetInsertToggle(false);
        SetClipboardText("");
        WinDepth = 0;
    }
    void TearDown() override {
        SetExitKeys("-", "");
        SetExitKeys("ev", "");
        SetFieldChoices("");
        WinDepth = 0;
    }

    static Outcome Edit(Text text, int position, const std::vector<KeyCode>& codes, int width = 0,
                        int row = kRow, int column = kColumn) {
        for (const KeyCode code : codes) QueueKeys({code});
        std::int16_t r = static_cast<std::int16_t>(row);
        std::int16_t c = static_cast<std::int16_t>(column);
        std::int16_t w = static_cast<std::int16_t>(width);
        std::int16_t p = static_cast<std::int16_t>(position);
        std::int16_t key = 0;
        EditField(r, c, w, text, p, key);
        return {text, p, key};
    }

    // Screen row `row` from column `column` on, `count` cells.
    static Text Cells(int row, int column, int count) {
        return ScreenRowText(static_cast<std::int16_t>(row))
            .substr(static_cast<std::size_t>(column - 1), static_cast<std::size_t>(count));
    }
};

// Choice list of four entries; the longest label has 5 characters. The last
// label starts with an accented capital (cp850 144, E acute).
const char* const kChoices = "|A,Alfa|B,beta|C,Bravo|E,\x90xit";

// The everyday exit set of a form field: Enter, Esc, Up, Down and the two
// word jumps.
const char* const kFormKeys = "d,1b,4800,5000,7300,7400";

TEST_F(FieldEditorTest, KeySequences) {
    struct Case {
        const char* what;
        Text start;
        int position;
        int width;
        bool insert;
        std::vector<KeyCode> keys;
        Text end;
        int end_position;
        KeyCode ending;
    };
    const Text twenty = "abcdefghijKLMNOPQRST";
    const Case cases[] = {
        {"overwrite replaces and advances",
         "abcde",
         1,
         0,
         false,
         {'X', 'Y', keys::kEsc},
         "XYcde",
         3,
         keys::kEsc},
        {"overwrite after the last character is ignored",
         "abcde",
         6,
         0,
         false,
         {'X', keys::kEsc},
         "abcde",
         6,
         keys::kEsc},
        {"insert shifts right and the last blank drops off",
         "abc  ",
         2,
         0,
         true,
         {'X', 0x82, keys::kEsc},
         "aX\x82"
         "bc",
         4,
         keys::kEsc},
        {"insert into a field without a trailing blank is ignored",
         "abcde",
         2,
         0,
         true,
         {'X', keys::kEsc},
         "abcde",
         2,
         keys::kEsc},
        {"insert after the last character is ignored",
         "abc  ",
         6,
         0,
         true,
         {'X', keys::kEsc},
         "abc  ",
         6,
         keys::kEsc},
        {"the Insert key switches mode in the middle of typing",
         "abc  ",
         1,
         0,
         false,
         {keys::kInsert, 'X', keys::kInsert, 'Y', keys::kEsc},
         "XYbc ",
         3,
         keys::kEsc},
        {"Left stops at the first character",
         "abc",
         2,
         0,
         false,
         {keys::kLeft, keys::kLeft, keys::kLeft, keys::kEsc},
         "abc",
         1,
         keys::kEsc},
        {"Right stops after the last character",
         "abcde",
         2,
         0,
         false,
         {keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kRight, keys::kEsc},
         "abcde",
         6,
         keys::kEsc},
        {"End goes after the last non-blank",
         "ab   ",
         1,
         0,
         false,
         {keys::kEnd, keys::kEsc},
         "ab   ",
         3,
         keys::kEsc},
        {"End in an all-blank field goes to the start",
         "    ",
         4,
         0,
         false,
         {keys::kEnd, keys::kEsc},
         "    ",
         1,
         keys::kEsc},
        {"Home goes to the start",
         "abc",
         4,
         0,
         false,
         {keys::kHome, keys::kEsc},
         "abc",
         1,
         keys::kEsc},
        {"Backspace deletes before the cursor",
         "abcde",
         3,
         0,
         false,
         {keys::kBackspace, keys::kEsc},
         "acde ",
         2,
         keys::kEsc},
        {"Backspace at the start is ignored",
         "abcde",
         1,
         0,
         false,
         {keys::kBackspace, keys::kEsc},
         "abcde",
         1,
         keys::kEsc},
        {"Delete removes under the cursor",
         "abcde",
         2,
         0,
         false,
         {keys::kDelete, keys::kEsc},
         "acde ",
         2,
         keys::kEsc},
        {"Delete after the last character is ignored",
         "abcde",
         6,
         0,
         false,
         {keys::kDelete, keys::kEsc},
         "abcde",
         6,
         keys::kEsc},
        {"Ctrl+Y blanks the field",
         "abcde",
         4,
         0,
         false,
         {kCtrlY, keys::kEsc},
         "     ",
         1,
         keys::kEsc},
        {"Ctrl+Home blanks the field",
         "abcde",
         4,
         0,
         false,
         {keys::kCtrlHome, keys::kEsc},
         "     ",
         1,
         keys::kEsc},
        {"Ctrl+Left goes to the start of the previous word",
         "ab cd",
         5,
         0,
         false,
         {keys::kCtrlLeft, keys::kEsc},
         "ab cd",
         4,
         keys::kEsc},
        {"Ctrl+Left stops after a leading separator",
         ",abc",
         3,
         0,
         false,
         {keys::kCtrlLeft, keys::kEsc},
         ",abc",
         2,
         keys::kEsc},
        {"Ctrl+Left skips a run of separators",
         "ab.;: cd",
         7,
         0,
         false,
         {keys::kCtrlLeft, keys::kEsc},
         "ab.;: cd",
         1,
         keys::kEsc},
        {"Ctrl+Right goes to the next word",
         "ab cd",
         1,
         0,
         false,
         {keys::kCtrlRight, keys::kEsc},
         "ab cd",
         4,
         keys::kEsc},
        {"Ctrl+Right past the last word goes after the text",
         "ab cd",
         4,
         0,
         false,
         {keys::kCtrlRight, keys::kEsc},
         "ab cd",
         6,
         keys::kEsc},
        {"Ctrl+Left at the start ends the edit",
         "ab",
         1,
         0,
         false,
         {keys::kCtrlLeft},
         "ab",
         1,
         keys::kCtrlLeft},
        {"Ctrl+Right at the end ends the edit",
         "ab",
         3,
         0,
         false,
         {keys::kCtrlRight},
         "ab",
         3,
         keys::kCtrlRight},
        {"Down moves one row in a multi-row field",
         twenty,
         3,
         10,
         false,
         {keys::kDown, keys::kEsc},
         twenty,
         13,
         keys::kEsc},
        {"Down on the last row ends the edit",
         twenty,
         13,
         10,
         false,
         {keys::kDown},
         twenty,
         13,
         keys::kDown},
        {"Down reaches the place after the last character",
         twenty,
         11,
         10,
         false,
         {keys::kDown, keys::kEsc},
         twenty,
         21,
         keys::kEsc},
        {"Up moves one row in a multi-row field",
         twenty,
         13,
         10,
         false,
         {keys::kUp, keys::kEsc},
         twenty,
         3,
         keys::kEsc},
        {"Up on the first row ends the edit",
         twenty,
         3,
         10,
         false,
         {keys::kUp},
         twenty,
         3,
         keys::kUp},
        {"Shift+Tab moves up on a later row",
         twenty,
         13,
         10,
         false,
         {keys::kShiftTab, keys::kEsc},
         twenty,
         3,
         keys::kEsc},
        {"Shift+Tab on the first row ends as Up",
         "abc",
         2,
         0,
         false,
         {keys::kShiftTab},
         "abc",
         2,
         keys::kUp},
        {"Up in a one-row field ends the edit",
         "abc",
         4,
         0,
         false,
         {keys::kUp},
         "abc",
         4,
         keys::kUp},
        {"a key neither handled nor an exit key is ignored",
         "abc",
         2,
         0,
         false,
         {kF2, 1, 127, keys::kEsc},
         "abc",
         2,
         keys::kEsc},
        {"a position below 1 starts at 1", "abc", -4, 0, false, {keys::kEsc}, "abc", 1, keys::kEsc},
        {"a position beyond the end starts after it",
         "abc",
         99,
         0,
         false,
         {keys::kEsc},
         "abc",
         4,
         keys::kEsc},
        {"an empty field takes keys without harm",
         "",
         1,
         0,
         true,
         {'a', keys::kBackspace, keys::kDelete, kCtrlY, kCtrlV, keys::kRight, keys::kEsc},
         "",
         1,
         keys::kEsc},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartVirtualConsole();
        SetExitKeys("ea", kFormKeys);
        SetInsertToggle(c.insert);
        SetClipboardText("zz");
        const Outcome got = Edit(c.start, c.position, c.keys, c.width);
        EXPECT_EQ(got.text, c.end);
        EXPECT_EQ(got.position, c.end_position);
        EXPECT_EQ(got.key, c.ending);
    }
}

// Each of the five separators ends a word both ways: from the start
// Ctrl+Right lands on the second word, from the end Ctrl+Left on its start.
TEST_F(FieldEditorTest, EverySeparatorSplitsWords) {
    SetExitKeys("ea", kFormKeys);
    for (const char separator : {' ', ',', '.', ';', ':'}) {
        const Text text = Text("AB") + separator + "CD";
        EXPECT_EQ(Edit(text, 1, {keys::kHome, keys::kCtrlRight, keys::kEsc}).position, 4)
            << "'" << separator << "'";
        EXPECT_EQ(Edit(text, 6, {keys::kCtrlLeft, keys::kEsc}).position, 4)
            << "'" << separator << "'";
        // Typed through the key reader, as the operator types it.
        QueueText(text);
        EXPECT_EQ(Edit(Text(5, ' '), 1, {keys::kHome, keys::kCtrlRight, keys::kEsc}).position, 4)
            << "'" << separator << "' typed";
    }
}

TEST_F(FieldEditorTest, ExitConversionsAndLookup) {
    struct Case {
        const char* what;
        const char* exit_keys;
        std::vector<KeyCode> keys;
        KeyCode ending;
    };
    const Case cases[] = {
        {"Tab ends as Enter", "d,1b", {keys::kTab}, keys::kEnter},
        {"Enter ends as End, reported as End's partner",
         "4f00=5100,d",
         {keys::kEnter},
         keys::kPgDn},
        {"Enter stays Enter without End in the set", "d,1b", {keys::kEnter}, keys::kEnter},
        // "d,14f" holds the bytes of End (00 4f) across its two entries.
        {"End is not found across two entries", "d,14f", {keys::kEnter}, keys::kEnter},
        // "d,13c" holds the bytes of F2 (00 3c) across its two entries.
        {"a key is not found across two entries", "d,13c", {kF2, keys::kEnter}, keys::kEnter},
        {"Ctrl+F4 ends as Esc", "1b", {keys::kCtrlF4}, keys::kEsc},
        {"Alt+F4 ends as Esc", "1b", {keys::kAltF4}, keys::kEsc},
        {"a pressed key is reported as its partner", "1b=d", {keys::kEsc}, keys::kEnter},
        {"the first matching entry reports", "1b=d,1b=4800", {keys::kEsc}, keys::kEnter},
        {"an empty set ends on any key that leaves the table", "", {kF2}, kF2},
        {"an empty set still converts", "", {keys::kTab}, keys::kEnter},
        {"an empty set ends on Up in the first row", "", {keys::kUp}, keys::kUp},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartVirtualConsole();
        SetExitKeys("ea", c.exit_keys);
        const Outcome got = Edit("abc", 2, c.keys);
        EXPECT_EQ(got.key, c.ending);
        EXPECT_EQ(got.text, "abc");
    }
}

TEST_F(FieldEditorTest, DrawsPlainMultiRowAndHiddenFields) {
    // One row with the default width, nothing beyond the text.
    Edit("abcde", 1, {keys::kEsc});
    EXPECT_EQ(Cells(kRow, kColumn - 1, 7), " abcde ");

    // Two rows of ten, each starting at the field's column; overwrite echoes
    // the typed character in place on the second row.
    StartVirtualConsole();
    SetExitKeys("ea", kFormKeys);
    const Outcome got = Edit("abcdefghijKLMNOPQRST", 12, {'z', keys::kEsc}, 10);
    EXPECT_EQ(got.text, "abcdefghijKzMNOPQRST");
    EXPECT_EQ(Cells(kRow, kColumn, 11), "abcdefghij ");
    EXPECT_EQ(Cells(kRow + 1, kColumn, 11), "KzMNOPQRST ");

    // Hidden input shows one mask per character and never the text, neither
    // typed in overwrite nor redrawn in insert mode, and keeps it off the
    // clipboard.
    StartVirtualConsole();
    SetExitKeys("eah", kFormKeys);
    SetClipboardText("before");
    const Outcome hidden = Edit("abc  ", 1, {'q', keys::kInsert, 'r', kCtrlC, keys::kEsc});
    EXPECT_EQ(hidden.text, "qrbc ");
    EXPECT_EQ(Cells(kRow, kColumn, 6), "XXXXX ");
    EXPECT_EQ(GetClipboardText(), "before");

    // The colours on return are the highlight scheme.
    EXPECT_EQ(CurrentScheme, 0);
}

TEST_F(FieldEditorTest, RowAndColumnZeroTakeTheCursorPlace) {
    MoveCursor(7, 20);
    Edit("abc", 1, {keys::kEsc}, 0, 0, 0);
    EXPECT_EQ(Cells(7, 20, 3), "abc");
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_EQ(CursorColumn(), 20);
}

TEST_F(FieldEditorTest, CursorHeightFollowsTheMode) {
    struct Case {
        const char* what;
        const char* choices;
        bool insert;
        std::vector<KeyCode> keys;
        std::int16_t size;
    };
    const Case cases[] = {
        {"overwrite mode shows a full-height cursor", "", false, {keys::kEsc}, 99},
        {"insert mode shows a half-height cursor", "", true, {keys::kEsc}, 50},
        {"the Insert key changes the height at once", "", false, {keys::kInsert, keys::kEsc}, 50},
        {"a choice list never shows the cursor",
         kChoices,
         true,
         {keys::kInsert, keys::kRight, keys::kEsc},
         25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartVirtualConsole();  // cursor hidden, size 25
        SetFieldChoices(c.choices);
        SetInsertToggle(c.insert);
        Edit("abc", 1, c.keys);
        EXPECT_EQ(CursorSize(), c.size);
        EXPECT_FALSE(CursorVisible());  // hidden again while the key is handled
    }
}

TEST_F(FieldEditorTest, InsertTogglePersistsAfterTheEdit) {
    SetExitKeys("ea", kFormKeys);
    Edit("abc", 1, {keys::kInsert, keys::kEsc});
    EXPECT_TRUE(GetInsertToggle());
    Edit("abc", 1, {keys::kInsert, keys::kEsc});
    EXPECT_FALSE(GetInsertToggle());
}

TEST_F(FieldEditorTest, CopyAndPaste) {
    struct Case {
        const char* what;
        Text start;
        int position;
        Text clipboard;
        Text end;
    };
    const Text long_text(10000, 'p');
    const Case cases[] = {
        {"control characters and outer blanks are dropped", "wxyz", 1, "  12\t3  ", "123z"},
        {"pasting stops at the end of the field", "abcde", 3, long_text, "abppp"},
        {"DEL and code 255 are dropped, accents kept", "abcde", 1,
         "\x7f\x82\xff"
         "e",
         "\x82"
         "ecde"},
        {"a clipboard of control characters only changes nothing", "abcde", 2, "\x01\x02\r\n\x1b",
         "abcde"},
        {"an empty clipboard changes nothing", "abcde", 1, "", "abcde"},
        {"nothing is written after the last character", "abcde", 6, "12", "abcde"},
        {"inner blanks are kept", "abcdefg", 1, " 1 2 ", "1 2defg"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartVirtualConsole();
        SetExitKeys("ea", kFormKeys);
        SetClipboardText(c.clipboard);
        const Outcome got = Edit(c.start, c.position, {kCtrlV, keys::kEsc});
        EXPECT_EQ(got.text, c.end);
        EXPECT_EQ(got.position, c.position);  // the cursor does not move
        EXPECT_EQ(Cells(kRow, kColumn, static_cast<int>(c.end.size())), c.end);
    }

    // Copy takes the text without the blanks at either end.
    SetExitKeys("ea", kFormKeys);
    Edit("  ab c  ", 1, {kCtrlC, keys::kEsc});
    EXPECT_EQ(GetClipboardText(), "ab c");
}

TEST_F(FieldEditorTest, MouseClicks) {
    struct Case {
        const char* what;
        const char* exit_keys;
        int width;
        int click_row;
        int click_column;
        int end_position;
        KeyCode ending;
    };
    // The field: "abcdefghijKLMNOPQRST" at row 5, column 10.
    const Case cases[] = {
        {"a click in the text moves the cursor", "1b", 0, kRow, 13, 4, keys::kEsc},
        {"a click just after the text moves the cursor there", "1b", 0, kRow, 30, 21, keys::kEsc},
        {"a click on the second row of a multi-row field", "1b", 10, kRow + 1, 12, 13, keys::kEsc},
        {"with an empty set a click inside ends the edit with 0", "", 0, kRow, 11, 2, 0},
        {"a click beside the field ends the edit", "1b", 0, kRow, 31, 1, -(31 * 100 + kRow)},
        {"a click below a one-row field ends the edit", "1b", 0, kRow + 1, 12, 1,
         -(12 * 100 + kRow + 1)},
        {"a click right of a multi-row field ends the edit", "1b", 10, kRow, 20, 1,
         -(20 * 100 + kRow)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartVirtualConsole();
        SetExitKeys("ea", c.exit_keys);
        QueueClick(static_cast<std::int16_t>(c.click_row),
                   static_cast<std::int16_t>(c.click_column), 1);
        const Outcome got = Edit("abcdefghijKLMNOPQRST", 1, {keys::kEsc}, c.width);
        EXPECT_EQ(got.position, c.end_position);
        EXPECT_EQ(got.key, c.ending);
    }
}

TEST_F(FieldEditorTest, FieldInsideAWindow) {
    // A window whose frame is at row 3, column 4: the field at window row 2,
    // column 5 is on screen row 5, column 9.
    WinDepth = 1;
    WinTop = 3;
    WinLeft = 4;
    WinBottom = 20;
    WinRight = 70;
    SetExitKeys("ea", "1b");
    QueueClick(5, 11, 1);
    const Outcome got = Edit("abcdef", 1, {keys::kEsc}, 0, 2, 5);
    EXPECT_EQ(Cells(5, 9, 6), "abcdef");
    EXPECT_EQ(got.position, 3);

    // Row and column 0 put the field where the cursor is, also in a window.
    MoveCursor(10, 30);
    Edit("xyz", 1, {keys::kEsc}, 0, 0, 0);
    EXPECT_EQ(Cells(10, 30, 3), "xyz");
}

TEST_F(FieldEditorTest, ChoiceLists) {
    struct Case {
        const char* what;
        Text start;
        std::vector<KeyCode> keys;
        Text end;
        KeyCode ending;
    };
    const Case cases[] = {
        {"an unknown value starts on the first entry", "X", {keys::kEsc}, "A", keys::kEsc},
        {"a value must match with its length", "C  ", {keys::kEsc}, "A  ", keys::kEsc},
        {"Right selects the next entry", "B", {keys::kRight, keys::kEsc}, "C", keys::kEsc},
        {"Right from the last goes to the first", "E", {keys::kRight, keys::kEsc}, "A", keys::kEsc},
        {"Space acts as Right", "A", {kSpace, kSpace, keys::kEsc}, "C", keys::kEsc},
        {"Left from the first goes to the last", "A", {keys::kLeft, keys::kEsc}, "E", keys::kEsc},
        {"a letter selects the next label with that initial",
         "A",
         {'B', keys::kEsc},
         "B",
         keys::kEsc},
        {"the letter search ignores case", "B", {'b', keys::kEsc}, "C", keys::kEsc},
        {"the letter search goes round from the first", "C", {'b', keys::kEsc}, "B", keys::kEsc},
        {"a plain letter finds an accented initial", "A", {'e', keys::kEsc}, "E", keys::kEsc},
        {"a letter without a label is ignored", "C", {'z', keys::kEsc}, "C", keys::kEsc},
        {"editing keys are ignored",
         "C",
         {keys::kBackspace, keys::kDelete, kCtrlY, keys::kCtrlHome, kCtrlV, keys::kEsc},
         "C",
         keys::kEsc},
        {"Up ends the edit", "C", {keys::kUp}, "C", keys::kUp},
        {"Ctrl+Right ends the edit", "C", {keys::kCtrlRight}, "C", keys::kCtrlRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartVirtualConsole();
        SetExitKeys("ea", kFormKeys);
        SetFieldChoices(kChoices);
        SetClipboardText("clip");
        const Outcome got = Edit(c.start, 1, c.keys);
        EXPECT_EQ(got.text, c.end);
        EXPECT_EQ(got.key, c.ending);
        EXPECT_EQ(GetClipboardText(), "clip");
    }
}

TEST_F(FieldEditorTest, ChoiceListScreenClipboardAndClicks) {
    SetExitKeys("ea", kFormKeys);
    SetFieldChoices(kChoices);
    Edit("B", 1, {kCtrlC, keys::kEsc});
    EXPECT_EQ(GetClipboardText(), "beta");
    // The label padded to the longest one; the arrow heads beside it are
    // blanked again when the edit ends.
    EXPECT_EQ(Cells(kRow, kColumn - 1, 7), " beta  ");

    // With two entries of the same value the last one is current.
    SetFieldChoices("|A,one|A,two");
    Edit("A", 1, {keys::kEsc});
    EXPECT_EQ(Cells(kRow, kColumn, 3), "two");

    struct Case {
        const char* what;
        int click_row;
        int click_column;
        Text end;
        KeyCode ending;
    };
    const Case cases[] = {
        {"the left arrow head acts as Left", kRow, kColumn - 1, "A", keys::kEsc},
        {"the right arrow head acts as Right", kRow, kColumn + 5, "C", keys::kEsc},
        {"a click on the label is ignored", kRow, kColumn + 2, "B", keys::kEsc},
        {"a click below the label ends the edit", kRow + 1, kColumn, "B",
         -(kColumn * 100 + kRow + 1)},
        {"a click beyond the arrow head ends the edit", kRow, kColumn + 6, "B",
         -((kColumn + 6) * 100 + kRow)},
    };
    SetFieldChoices(kChoices);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartVirtualConsole();
        SetExitKeys("ea", kFormKeys);
        QueueClick(static_cast<std::int16_t>(c.click_row),
                   static_cast<std::int16_t>(c.click_column), 1);
        const Outcome got = Edit("B", 1, {keys::kEsc});
        EXPECT_EQ(got.text, c.end);
        EXPECT_EQ(got.key, c.ending);
    }
}

// Only one copy of the exit-key set can be saved. A pop-up that saves and
// restores the set while the form driver's copy is saved cannot save the
// field's set: its "+" is ignored and its "-" brings back the set from before
// the field, which then governs the rest of the edit.
TEST_F(FieldEditorTest, NestedPopUpRestoresTheSetFromBeforeTheField) {
    SetExitKeys("ea", "1b");     // the set in force before the form's field
    SetExitKeys("+ea", "d");     // the form driver: the field ends on Enter only
    SetExitKeys("+ea", "4400");  // a pop-up: nothing saved, the set replaced
    SetExitKeys("-", "");        // the pop-up leaves: the driver's copy returns

    const Outcome got = Edit("abc", 1, {keys::kEnter, 'x', keys::kEsc});
    EXPECT_EQ(got.text, "xbc");  // Enter did not end the edit, Esc did
    EXPECT_EQ(got.key, keys::kEsc);

    SetExitKeys("-", "");  // the driver's own "-" finds nothing saved
    EXPECT_EQ(ExitKeysPressed, Text("\x1b\x00", 2));
}

// A real pop-up does better than the bare "+" and "-": the calculator,
// opened with Alt+X in the middle of the edit and cancelled with Esc, gives
// the field its own set back (the hot key code it returns is then ignored),
// so Enter, the field's own key, still ends the edit.
TEST_F(FieldEditorTest, CalculatorInsideAnEditGivesTheFieldItsKeysBack) {
    const test_support::ScratchDir dir;
    TempDir = TerminalDir = dir.Path();

    SetExitKeys("ea", "1b");
    SetExitKeys("+ea", "d");
    const Outcome got = Edit("abc", 1, {'x', keys::kAltX, keys::kEsc, 'y', keys::kEnter});
    EXPECT_EQ(got.text, "xyc");
    EXPECT_EQ(got.key, keys::kEnter);
    EXPECT_EQ(Cells(kRow, kColumn, 3), "xyc");  // drawn again over the closed pop-up
}

// Long runs of mixed keys and clicks, with a clipboard far longer than the
// field and full of control characters: the length never changes and the
// cursor stays within 1..L+1 (run under the sanitizers this also checks that
// no access leaves the text).
TEST_F(FieldEditorTest, RandomKeysKeepTheFieldWhole) {
    const KeyCode pool[] = {'a',
                            ' ',
                            ',',
                            0x82,
                            0xfe,
                            keys::kLeft,
                            keys::kRight,
                            keys::kHome,
                            keys::kEnd,
                            keys::kBackspace,
                            keys::kDelete,
                            keys::kCtrlHome,
                            kCtrlY,
                            keys::kCtrlLeft,
                            keys::kCtrlRight,
                            keys::kUp,
                            keys::kDown,
                            keys::kShiftTab,
                            keys::kTab,
                            keys::kEnter,
                            kCtrlC,
                            kCtrlV,
                            keys::kInsert,
                            kF2,
                            127,
                            0xff,
                            1};
    struct Case {
        const char* what;
        Text start;
        int width;
        const char* letters;
        const char* choices;
    };
    const Case cases[] = {
        {"one row", "ab cd,ef.gh", 0, "v", ""},
        {"several rows", "abcdefghijklmnopqrstuvw", 7, "v", ""},
        {"one character per row", "abcd", 1, "v", ""},
        {"hidden input", "secret  ", 0, "h", ""},
        {"choice list", "B", 0, "v", kChoices},
        {"empty text", "", 0, "v", ""},
    };
    std::mt19937 random(20240611);
    Text clipboard;
    for (int i = 0; i < 3000; ++i) clipboard.push_back(static_cast<char>(random() % 256));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StartVirtualConsole();
        SetExitKeys(Text("ea") + c.letters, "1b");
        SetFieldChoices(c.choices);
        SetClipboardText(clipboard);
        for (int i = 0; i < 2000; ++i) {
            if (random() % 10 == 0) {
                QueueClick(static_cast<std::int16_t>(kRow - 1 + random() % 6),
                           static_cast<std::int16_t>(kColumn - 2 + random() % 30), 1);
            } else {
                QueueKeys({pool[random() % std::size(pool)]});
            }
        }
        QueueKeys({keys::kEsc});
        Text text = c.start;
        std::int16_t position = 1;
        while (PendingInputCount() > 0) {
            std::int16_t row = kRow, column = kColumn;
            std::int16_t width = static_cast<std::int16_t>(c.width);
            std::int16_t key = 0;
            EditField(row, column, width, text, position, key);
            ASSERT_EQ(text.size(), c.start.size());
            ASSERT_GE(position, 1);
            ASSERT_LE(position, static_cast<int>(text.size()) + 1);
        }
    }
}

}  // namespace
