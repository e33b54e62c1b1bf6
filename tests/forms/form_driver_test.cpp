/*
 * Drives RunForm on a virtual console over the forms in kDriverForms. Each case feeds queued keys
 * and clicks, then checks the key that ended the run and the field values left behind. Reset gives
 * a fresh screen and freshly loaded forms. Run fails if any queued input is left unread, so each
 * case must end exactly on its last key. Clicks travel as negative key codes that QueueAll turns
 * back into row and column.
 */
#include "forms/form_driver.h"

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "app/session_config.h"
#include "app/text_stack.h"
#include "console/keyboard.h"
#include "console/virtual_console.h"
#include "data/form_tables.h"
#include "support/scratch_dir.h"

using test_support::ScratchDir;

namespace {

// Forms for the driver. Form 2: four fields, the third display only, the
// second with the cursor after its text. Form 3 runs form 4, which sits in a
// window. Form 5: number check, blank start, hidden entry, choice list.
// Form 6: nothing to edit. Form 7: no window (top row 0) but the other
// window entries filled in.
const char kDriverForms[] =
    "7,4\r\n"
    "' form 1: the estate code\r\n"
    "\"d,1b,4800,5000,4f00,3e00\",1,0,0,0,0,0\r\n"
    "2,14,\"Codi de finca: \",3,0,0,0,1,1,\"\"\r\n"
    "' form 2\r\n"
    "\"d,1b,4800,5000,4900,5100,2,3c00,3e00,4400\",4,0,0,0,0,0\r\n"
    "3,5,\"A: \",4,0,0,0,0,0,\"\"\r\n"
    "4,5,\"B: \",4,0,0,8,0,0,\"\"\r\n"
    "5,5,\"C: \",4,0,0,4,0,0,\"\"\r\n"
    "6,5,\"D: \",4,0,3,0,0,0,\"\"\r\n"
    "' form 3, linked to form 4\r\n"
    "\"d,1b,4800,5000,3c00\",2,4,0,0,0,0\r\n"
    "3,5,\"E: \",2,0,0,0,0,0,\"\"\r\n"
    "4,5,\"F: \",2,0,0,0,0,0,\"\"\r\n"
    "' form 4, in a window\r\n"
    "\"d,1b,4800,5000,4900,5100,4f00\",2,0,10,20,15,60\r\n"
    "1,2,\"G: \",2,0,0,0,0,0,\"\"\r\n"
    "2,2,\"H: \",2,0,0,0,0,0,\"\"\r\n"
    "' form 5\r\n"
    "\"d,1b,4800,5000\",4,0,0,0,0,0\r\n"
    "3,5,\"N: \",3,0,0,0,1,0,\"\"\r\n"
    "4,5,\"S: \",3,0,0,1,0,0,\"\"\r\n"
    "5,5,\"P: \",3,0,2,2,0,0,\"\"\r\n"
    "6,5,\"K: \",1,0,10,0,0,0,\"|P,PENDENT|D,TORNAT\"\r\n"
    "' form 6\r\n"
    "d,2,0,0,0,0,0\r\n"
    "3,1,\"M: \",10,4,0,4,0,0,\"\"\r\n"
    "8,1,\"Z: \",2,0,0,4,0,0,\"\"\r\n"
    "' form 7\r\n"
    "\"d,1b,2\",2,0,0,30,20,70\r\n"
    "3,5,\"Q: \",2,0,0,0,0,0,\"\"\r\n"
    "4,5,\"R: \",2,0,0,0,0,0,\"\"\r\n"
    "0\r\n";

using keys::kCtrlB;

// A click on a screen cell, written as the driver receives it.
constexpr KeyCode Click(int row, int column) {
    // Row and column are packed as column * 100 + row and negated, so Click(4, 5) is -504. Rows
    // must stay below 100, and Click(0, 0) would be 0 and be queued as a key.
    return static_cast<KeyCode>(-(column * 100 + row));
}

// Keeps the input order and sends negative codes back as clicks: -504 gives row 504 % 100 = 4 and
// column 504 / 100 = 5. Every other code is queued as a key.
void QueueAll(const std::vector<KeyCode>& input) {
    for (KeyCode code : input) {
        if (code < 0)
            QueueClick(static_cast<std::int16_t>(-code % 100),
                       static_cast<std::int16_t>(-code / 100));
        else
            QueueKeys({code});
    }
}

class FormDriverTest : public ::testing::Test {
  protected:
    void SetUp() override { Reset(); }
    // A fresh screen and freshly loaded forms.
    void Reset() {
        RootDir = TempDir = dir_.Path();
        LanguageCode = "CAT";
        // Clearing the menu name and title keeps any set by an earlier test, such as the centring
        // test, out of later drawings.
        MenuName.clear();
        MenuTitle.clear();
        StartVirtualConsole();
        ASSERT_TRUE(LoadFormText(kDriverForms));
    }
    // Leaves no forms loaded for whatever runs next. The result of loading the empty text is not
    // checked.
    void TearDown() override { LoadFormText(""); }

    // Runs the form over the input; the key that ended it.
    KeyCode Run(std::int16_t form, const std::vector<KeyCode>& input) {
        QueueAll(input);
        // RunForm both reads and writes the key. Starting at 0 gives the form no key of its own,
        // unlike the nothing-to-edit test, which passes F10 in.
        std::int16_t key = 0;
        RunForm(form, key);
        EXPECT_EQ(PendingInputCount(), 0u) << "input left over";
        return key;
    }

    ScratchDir dir_;
};

// A field's expected value as FieldValue returns it, padded to the field's length: form 2's
// four-character fields hold "a" as "a   ".
struct FieldIs {
    int form;
    int field;
    Text value;
};

struct Case {
    const char* what;
    std::int16_t form;
    std::vector<KeyCode> input;
    KeyCode ending_key;
    std::vector<FieldIs> values;  // the fields whose values the input shows
};

void CheckCase(const Case& c, KeyCode ended) {
    SCOPED_TRACE(c.what);
    EXPECT_EQ(ended, c.ending_key);
    for (const FieldIs& f : c.values)
        EXPECT_EQ(FieldValue(f.field, f.form), f.value) << "field " << f.field;
}

// Typed characters show which field was current: they land in its value
// when the next key ends the edit.
TEST_F(FormDriverTest, KeysMoveBetweenFieldsAndEndTheForm) {
    using namespace keys;
    // Form 2's fields are four characters long and forms 3 and 4 have two-character ones, hence
    // the padding. Clicks on form 4 count from row 10, column 20 of its entries: Click(12, 22) is
    // window row 2, column 2, which is H's label. Form 7's top row 0 leaves Click(4, 5) on R's
    // label.
    const Case cases[] = {
        {"Enter moves on, passes the display-only field and ends after the last",
         2,
         {'a', kEnter, 'b', kEnter, 'd', kEnter},
         kEnter,
         {{2, 1, "a   "}, {2, 2, "b   "}, {2, 4, "d   "}}},
        {"Down passes the display-only field and stays on the last",
         2,
         {kDown, kDown, kDown, 'x', kEnter},
         kEnter,
         {{2, 2, "    "}, {2, 4, "x   "}}},
        {"Up passes the display-only field and stays on the first",
         2,
         {kDown, kDown, kUp, 'y', kUp, kUp, 'z', kPgDn, kEnter},
         kEnter,
         {{2, 1, "z   "}, {2, 2, "y   "}}},
        {"PgDn goes to the last field, PgUp to the first, code 2 ends",
         2,
         {kPgDn, 'p', kPgUp, 'q', kCtrlB},
         kCtrlB,
         {{2, 1, "q   "}, {2, 4, "p   "}}},
        {"Esc past the first field goes back to it, on it ends the form",
         2,
         {'f', kDown, 'e', kEsc, kEsc},
         kEsc,
         {{2, 1, "f   "}, {2, 2, "    "}}},
        {"Esc drops the text typed on the first field", 2, {'f', kEsc}, kEsc, {{2, 1, "    "}}},
        {"any other exit key ends the form with it", 2, {'k', kDown, kF10}, kF10, {{2, 1, "k   "}}},
        {"F1 without a help topic drops the typed text and edits the field again",
         2,
         {'w', kF1, kRight, 'v', kCtrlB},
         kCtrlB,
         {{2, 1, " v  "}}},
        {"F2 without a linked form stays", 2, {kF2, 'g', kCtrlB}, kCtrlB, {{2, 1, "g   "}}},
        {"F4 on a field without a browse stays",
         2,
         {'h', kF4, 'i', kCtrlB},
         kCtrlB,
         {{2, 1, "i   "}}},
        {"a click on a label selects its field",
         2,
         {Click(4, 5), 'm', kCtrlB},
         kCtrlB,
         {{2, 1, "    "}, {2, 2, "m   "}}},
        {"a click on a description area selects its field",
         2,
         {Click(6, 14), 'n', kCtrlB},
         kCtrlB,
         {{2, 4, "n   "}}},
        {"a click on a display-only field or outside keeps the current one",
         2,
         {Click(5, 6), Click(20, 70), Click(6, 15), 'o', kCtrlB},
         kCtrlB,
         {{2, 1, "o   "}}},
        {"Enter on the last field runs the linked form; its End ends both",
         3,
         {kEnter, kEnter, 'q', kEnter},
         kEnd,
         {{4, 1, "q "}}},
        {"Down on the last field runs the linked form too",
         3,
         {kDown, kDown, kPgDn, 'r', kEnter},
         kEnd,
         {{4, 2, "r "}}},
        {"F2 runs the linked form from any field; Esc there comes back",
         3,
         {'s', kF2, kEsc, kDown, kEsc, kEsc},
         kEsc,
         {{3, 1, "s "}}},
        {"Up on the first field of a linked run ends it with Esc",
         3,
         {kF2, kDown, 'h', kUp, kUp, 'u', kDown, kEsc, kEsc},
         kEsc,
         {{4, 2, "h "}, {3, 1, "u "}}},
        // Form 4 lists End among its keys, so the editor reports Enter as End.
        {"without a window a click counts from the screen, whatever the other entries say",
         7,
         {Click(4, 5), 't', kCtrlB},
         kCtrlB,
         {{7, 1, "  "}, {7, 2, "t "}}},
        {"a click inside a window counts from the window's frame",
         4,
         {Click(12, 22), 'c', kEnter},
         kEnd,
         {{4, 1, "  "}, {4, 2, "c "}}},
    };
    for (const Case& c : cases) {
        // Every case starts over with a fresh screen and freshly loaded forms.
        Reset();
        CheckCase(c, Run(c.form, c.input));
    }
}

// No Reset runs between these cases, so they share state and their order matters. The blank-start
// case needs "old" still in form 5's field 3; only the later hidden-entry case replaces it with
// "pw ".
TEST_F(FormDriverTest, FlagsAndTheNumberCheck) {
    using namespace keys;
    // StoreFieldValue takes field, form, value: these are fields 2 and 3 of form 5. Their blank
    // starts keep these values when they are left blank.
    StoreFieldValue(2, 5, "abc");
    StoreFieldValue(3, 5, "old");
    // Field 2 of form 2 starts with the cursor after its text, so 'c' typed there gives "abc ".
    StoreFieldValue(2, 2, "ab");
    const Case cases[] = {
        {"a refused number beeps and edits the typed text again",
         5,
         {'a', kEnter, '1', kEnter, kEsc, kEsc},
         kEsc,
         {{5, 1, "1  "}}},
        {"blank starts left blank keep the stored values; Right picks a choice",
         5,
         {kDown, kDown, kDown, kRight, kEnter},
         kEnter,
         {{5, 2, "abc"}, {5, 3, "old"}, {5, 4, "D"}}},
        {"a blank start takes what is typed; Esc on a hidden field keeps its value",
         5,
         {kDown, 'z', kDown, 'p', 'w', kEsc, kEsc},
         kEsc,
         {{5, 2, "z  "}, {5, 3, "old"}}},
        {"hidden entry stores what was typed",
         5,
         {kDown, kDown, 'p', 'w', kUp, kEsc, kEsc},
         kEsc,
         {{5, 3, "pw "}}},
        {"the cursor starts after the text", 2, {kDown, 'c', kCtrlB}, kCtrlB, {{2, 2, "abc "}}},
    };
    for (const Case& c : cases) {
        CheckCase(c, Run(c.form, c.input));
        // Every run ends with HiddenChar back at 0, including runs that leave a hidden field with
        // Esc.
        EXPECT_EQ(HiddenChar, 0) << c.what;
    }
}

TEST_F(FormDriverTest, TheCursorAfterAFullFieldOfTheLargestLengthStaysAtItsEnd) {
    // The position after the text (32768) does not fit 16 bits: the cursor
    // starts on the last cell, not back on the first one. Overwrite mode
    // shows where: the typed character replaces the "a" under the cursor.
    // Form 2, as form 1 is checked against the estates file.
    const char forms[] =
        "2,1\r\n2,1,0,0,0,0,0\r\n1,1,,1,0,0,0,0,0,\r\n"
        "2,1,0,0,0,0,0\r\n1,1,,32767,0,0,8,0,0,\r\n0\r\n";
    // These two forms replace kDriverForms for this test only; the next test's SetUp loads them
    // again through Reset.
    ASSERT_TRUE(LoadFormText(forms));
    // The value fills the field exactly, so the position after it is 32767 + 1.
    StoreFieldValue(1, 2, Text(32767, 'a'));
    Run(2, {'b', kCtrlB});
    const Text value = FieldValue(1, 2);
    ASSERT_EQ(value.size(), 32767u);
    EXPECT_EQ(value.front(), 'a');
    EXPECT_EQ(value.substr(32765), "ab");
}

TEST_F(FormDriverTest, ARefusedNumberBeepsOnce) {
    // Only the 'a' fails form 5's number check and the '1' passes, so the run beeps once. The
    // count is compared absolutely, so it must start at zero here.
    Run(5, {'a', keys::kEnter, '1', keys::kEnter, keys::kEsc, keys::kEsc});
    EXPECT_EQ(BeepCount(), 1);
    EXPECT_EQ(FieldValue(1, 5), "1  ");
}

TEST_F(FormDriverTest, AChoiceFieldShowsItsDescriptionOverTheDescriptionArea) {
    Run(5, {keys::kDown, keys::kDown, keys::kDown, keys::kRight, keys::kEnter});
    // One Right picks D, and its description TORNAT is drawn after K's label on row 6, from column
    // 5.
    EXPECT_EQ(ScreenRowText(6).substr(4, 15), "K: TORNAT      ");
    // A hidden field shows only the editor's mask, never its value, even
    // when it has a description area to clear.
    StoreFieldValue(3, 5, "pwd");
    // Esc drops the 's' typed into hidden field P, so "pwd" stays stored. Row 5 shows three mask
    // characters for the three-character field.
    Run(5, {keys::kDown, keys::kDown, 's', keys::kEsc, keys::kEsc});
    EXPECT_EQ(ScreenRowText(5).substr(4, 8), "P: XXX  ");
}

TEST_F(FormDriverTest, AFormWithNothingToEditEndsAtOnceWithTheKeyItWasGiven) {
    // Ten characters fill field M. Both of form 6's fields are display only, so the run must
    // return without reading input.
    StoreFieldValue(1, 6, "abcdefghij");
    std::int16_t form = 6;
    std::int16_t key = keys::kF10;
    RunForm(form, key);  // no input queued: it must not wait for any
    EXPECT_EQ(key, keys::kF10);
    // The long value is shown four characters to a row.
    EXPECT_EQ(ScreenRowText(3).substr(0, 7), "M: abcd");
    EXPECT_EQ(ScreenRowText(4).substr(0, 7), "   efgh");
    EXPECT_EQ(ScreenRowText(5).substr(0, 7), "   ij  ");
}

TEST_F(FormDriverTest, ALinkedRunClosesItsWindowAndRestoresTheExitKeys) {
    SetExitKeys("ea", "1b");
    Text before = ExitKeysPressed;
    // Row 11 lies inside form 4's window, which starts at row 10; it must read as before once the
    // linked run closes the window.
    Text row = ScreenRowText(11);
    EXPECT_EQ(Run(3, {keys::kF2, keys::kEsc, keys::kEsc}), keys::kEsc);
    EXPECT_EQ(ScreenRowText(11), row);
    EXPECT_EQ(ExitKeysPressed, before);
    EXPECT_EQ(ExitKeysSaved, 0);
}

TEST_F(FormDriverTest, TheTitleOfForm1IsCentredWithHalvesToEven) {
    // The start column is 41 minus half the title's length, with halves going to even: " ABCDE "
    // is 7 long, 3.5 rounds to 4, giving column 37.
    struct TitleCase {
        Text title;
        int column;
    } const cases[] = {
        {" ABC ", 39},    // 5 / 2 = 2.5 -> 2
        {" ABCDE ", 37},  // 3.5 -> 4
        {" ABCD ", 38},   // 3
        {"", 41},
    };
    for (const TitleCase& c : cases) {
        StartVirtualConsole();
        MenuTitle = c.title;
        DrawForm(1);
        if (!c.title.empty()) {
            EXPECT_EQ(ScreenRowText(1).find(c.title), static_cast<std::size_t>(c.column - 1))
                << c.title;
        }
        // Form 1's label sits at row 2, column 14, followed by its blank three-character value.
        EXPECT_EQ(ScreenRowText(2).substr(13, 18), "Codi de finca:    ");
    }
}

// Every call passes key 13. A refused value returns -1 and keeps what the previous case stored, so
// "1 2" survives both "-12" and "1.5".
TEST_F(FormDriverTest, SetFieldValueChecksNumbersAndFitsTheValue) {
    struct ValueCase {
        int form, field;
        Text value;
        std::int16_t result;
        Text stored;
    } const cases[] = {
        {5, 1, "12", 0, "12 "},
        {5, 1, "1 2", 0, "1 2"},
        {5, 1, "-12", -1, "1 2"},
        {5, 1, "1.5", -1, "1 2"},
        {5, 2, "abcdef", 0, "abc"},  // no check: any text, cut to the
                                     // length
        {2, 1, "", 0, "    "},
    };
    for (const ValueCase& c : cases) {
        EXPECT_EQ(SetFieldValue(static_cast<std::int16_t>(c.form), c.value,
                                static_cast<std::int16_t>(c.field), 13),
                  c.result)
            << c.value;
        EXPECT_EQ(FieldValue(c.field, c.form), c.stored) << c.value;
    }
    // S's label "S: " starts at row 4, column 5, so its value starts at column 8, which is index
    // 7.
    EXPECT_EQ(ScreenRowText(4).substr(7, 3), "abc");  // shown at the value column
}

// The NUL and 0xff bytes survive because the Text is built with an explicit length of 2. The stack
// is global and this test has no fixture, so the empty pop needs nothing else left on it.
TEST(TextStackTest, PopGivesBackWhatWasPushedLastFirst) {
    PushText("ab");
    PushText("");
    PushText(Text("\0\xff", 2));
    EXPECT_EQ(PopText(), Text("\0\xff", 2));
    EXPECT_EQ(PopText(), "");
    EXPECT_EQ(PopText(), "ab");
    EXPECT_EQ(PopText(), "");  // empty stack: empty text
    PushText("cd");
    EXPECT_EQ(PopText(), "cd");
}

}  // namespace
