// The look-up browse over small estates files: keys to highlight, page and
// pick; the title line; the line file; lazy reading and Esc while reading;
// the nested browse by name; the hooks that fill the estate field.
#include "data/browse.h"

#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <fstream>
#include <iterator>

#include "app/packed_digits.h"
#include "console/colour_schemes.h"
#include "console/keyboard.h"
#include "console/window_stack.h"
#include "damaged_file.h"
#include "data/form_tables.h"
#include "data/record_layouts.h"
#include "data/record_ops.h"
#include "data_fixture.h"
#include "forms/form_driver.h"
#include "support/planted_files.h"

using namespace data_test;

namespace {

constexpr KeyCode kUp = keys::kUp, kDown = keys::kDown, kPgUp = keys::kPgUp, kPgDn = keys::kPgDn,
                  kLeft = keys::kLeft, kRight = keys::kRight, kEnter = keys::kEnter,
                  kEsc = keys::kEsc, kF4 = keys::kF4;

// Every browse of the form text below uses this window unless it says
// otherwise: rows 4..10, columns 10..30, so 5 lines of 19 characters.
constexpr std::int16_t kTop = 4, kLeftColumn = 10, kLines = 5, kWidth = 19;
constexpr std::uint8_t kInputAttribute = 4 * 16 + 14;  // scheme "u" below

// Form 1 is the enquiry form; browse 1 estates by code with browse 2 by name
// on F4; browse 3 over the estates with no line for any record; browse 4
// without a data file; browse 5 asks for criteria with form 1 first.
const char* const kFormText =
    "1,1\r\n"
    "\"d,1b,4800,5000,4900,5100,4f00,3e00\",1,0,0,0,0,0\r\n"
    "2,14,\"Codi de finca: \",3,0,0,0,1,1,\"\"\r\n"
    "5\r\n"
    "506,0,4,10,10,30,0,\"CODI_NOM\",2\r\n"
    "506,1,4,10,10,30,0,\"PER_NOM\",0\r\n"
    "506,0,4,10,10,30,0,\"BUIDA\",0\r\n"
    "0,0,4,10,10,30,0,\"SENSE\",0\r\n"
    "506,0,4,10,10,30,1,\"CRITERIS\",0\r\n";

struct Estate {
    int code;
    const char* name;
};

Text EstateBytes(const Estate& e) {
    Text record(layout::estate::kSize, ' ');
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04d", e.code);
    const Text packed = PackDigits(digits);
    record.replace(layout::estate::kCode, packed.size(), packed);
    const Text name(e.name);
    record.replace(layout::estate::kName, name.size(), name);
    return record;
}

Text CodeOfRecord() {
    return UnpackDigits(Text(EstateRecord, 2)).substr(1);
}

// What the window looked like at one key wait.
struct Seen {
    std::int32_t line = 0;   // the highlighted window line, 0 when none
    Text first;              // the code on window line 1 (blank when none)
    Text highlighted;        // the code on the highlighted line
    Text title;              // the top frame row of the window, cp850
    std::vector<Text> rows;  // window lines 1..5, cp850
    Text file;               // Browse.tmp
    Text record;             // EstateRecord
    std::int16_t lock_mode = 0;
    bool cursor = false;
    Text screen;  // every row, cp850, one after the other
};

// The keys to give, one at each wait, and what each wait saw.
std::deque<KeyCode> script;
std::vector<Seen> waits;
bool ran_out = false;
std::string temp_dir;
std::int16_t (*lock_mode_of)(std::int16_t) = nullptr;

Text WindowLine(std::int32_t line, std::int16_t left = kLeftColumn, std::int16_t width = kWidth) {
    return ScreenRowText(static_cast<std::int16_t>(kTop + line)).substr(left, width);
}

void WatchWait() {
    Seen s;
    for (std::int32_t line = 1; line <= kLines; ++line) {
        s.rows.push_back(WindowLine(line));
        if (ScreenAttribute(static_cast<std::int16_t>(kTop + line), kLeftColumn + 1) ==
            kInputAttribute)
            s.line = line;
    }
    s.first = s.rows[0].substr(0, 3);
    if (s.line > 0) s.highlighted = s.rows[static_cast<std::size_t>(s.line - 1)].substr(0, 3);
    s.title = ScreenRowText(kTop);
    std::ifstream in(temp_dir + "Browse.tmp", std::ios::binary);
    s.file.assign(std::istreambuf_iterator<char>(in), {});
    s.record.assign(EstateRecord, sizeof EstateRecord);
    if (lock_mode_of) s.lock_mode = lock_mode_of(kEstatesFile);
    s.cursor = CursorVisible();
    s.screen = ScreenText();
    waits.push_back(s);
    if (script.empty()) {
        ran_out = true;
        QueueKeys({kEsc});
        return;
    }
    QueueKeys({script.front()});
    script.pop_front();
}

class Browse : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        RegisterBrowseForms();
        const std::int16_t foreground[5] = {15, 7, 0, 7, 14};
        const std::int16_t background[5] = {1, 0, 7, 0, 4};
        for (int s = 0; s < 5; ++s) {
            ColourTable[0][s] = foreground[s];
            ColourTable[1][s] = background[s];
        }
        ASSERT_TRUE(LoadFormText(kFormText));
        script.clear();
        waits.clear();
        ran_out = false;
        temp_dir = TempDir;
        lock_mode_of = nullptr;
        test_support::OnKeyWait(WatchWait);
    }
    void TearDown() override {
        EXPECT_FALSE(ran_out) << "the browse waited for more keys than the script held";
        DataTest::TearDown();
    }

    // The estates file with key 0 on the code and key 1 on the name, in an
    // order that ignores case and the accents used here.
    void MakeEstates(const std::vector<Estate>& estates) {
        FileSpec spec = MakeSpec(layout::estate::kSize,
                                 {{{0, 2, 0}}, {{8, 30, kSegDuplicates | kSegAlternate}}}, true);
        spec.owner = layout::kDataOwner;
        for (unsigned char accented : {0xB7, 0x85, 0xA0}) spec.collating[accented] = 'A';
        for (unsigned char accented : {0x90, 0x82, 0x8A}) spec.collating[accented] = 'E';
        std::vector<std::string> records;
        for (const Estate& e : estates) records.push_back(EstateBytes(e));
        MakeFile("FinquesV", spec, records);
        std::int16_t status = -1;
        OpenDataFile(kEstatesFile, RootDir + "DADES\\FinquesV", EstateRecord, status);
        ASSERT_EQ(status, 0);
    }
    void MakeNumberedEstates(int count, const char* name = "FINCA") {
        std::vector<Estate> estates;
        for (int code = 1; code <= count; ++code) estates.push_back({code, name});
        MakeEstates(estates);
    }

    std::int16_t Run(std::int16_t browse, const std::vector<KeyCode>& keys) {
        script.assign(keys.begin(), keys.end());
        std::int16_t result = 99;
        BrowseLookup(browse, result);
        return result;
    }

    // The record position the record manager gives the estate with code.
    std::int32_t PositionOfCode(int code) {
        std::int16_t status = 0;
        ReadByKey(kEstatesFile, 0, EstateBytes({code, ""}).substr(0, 2), 0, status);
        EXPECT_EQ(status, 0);
        return ReadAtPosition(kEstatesFile, 0);
    }
};

std::int32_t Int32At(const Text& bytes, std::size_t at) {
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v |= static_cast<std::uint32_t>(static_cast<unsigned char>(bytes[at + i])) << (8 * i);
    return static_cast<std::int32_t>(v);
}

// Keys to (highlight line, code on the first line, highlighted code) at the
// last wait, and to the result of the key that left.
TEST_F(Browse, KeysMoveTheHighlightAndThePage) {
    struct Case {
        const char* what;
        int records;
        std::vector<KeyCode> keys;  // the last one leaves
        std::int32_t line;
        const char* first;
        const char* highlighted;
        std::int16_t result;
        std::int16_t browse = 1;
    };
    const Case cases[] = {
        {"empty file: moves ignored, Enter picks nothing",
         0,
         {kDown, kUp, kPgDn, kPgUp, kEnter},
         1,
         "   ",
         "   ",
         -1},
        {"fewer records than lines: Down stops at the last",
         3,
         {kDown, kDown, kDown, kDown, kEnter},
         3,
         "001",
         "003",
         0},
        {"Down within the window", 12, {kDown, kDown, kEnter}, 3, "001", "003", 0},
        {"Down on the last line scrolls up one line",
         12,
         {kDown, kDown, kDown, kDown, kDown, kEnter},
         5,
         "002",
         "006",
         0},
        {"Up on the first line scrolls down one line",
         12,
         {kDown, kDown, kDown, kDown, kDown, kDown, kUp, kUp, kUp, kUp, kUp, kEnter},
         1,
         "002",
         "002",
         0},
        {"Up at the first entry is ignored", 12, {kUp, kEnter}, 1, "001", "001", 0},
        {"PgDn keeps the line", 12, {kDown, kDown, kPgDn, kEnter}, 3, "006", "008", 0},
        {"PgDn to a short last page keeps to its last line",
         12,
         {kDown, kDown, kPgDn, kPgDn, kEnter},
         2,
         "011",
         "012",
         0},
        {"PgDn on the last page is ignored", 12, {kPgDn, kPgDn, kPgDn, kEnter}, 1, "011", "011", 0},
        {"PgDn when the page ends the list is ignored",
         5,
         {kDown, kPgDn, kEnter},
         2,
         "001",
         "002",
         0},
        {"Down at the very last entry is ignored",
         6,
         {kPgDn, kDown, kDown, kEnter},
         1,
         "006",
         "006",
         0},
        {"PgUp back a whole page", 12, {kPgDn, kDown, kPgUp, kEnter}, 2, "001", "002", 0},
        {"PgUp near the start keeps the highlight on its entry",
         12,
         {kDown, kDown, kDown, kDown, kDown, kDown, kPgUp, kEnter},
         2,
         "001",
         "002",
         0},
        {"PgUp near the start, entry before the page",
         12,
         {kDown, kDown, kDown, kDown, kDown, kDown, kUp, kUp, kUp, kUp, kPgUp, kEnter},
         1,
         "001",
         "001",
         0},
        {"PgUp on the first page is ignored", 12, {kDown, kPgUp, kEnter}, 2, "001", "002", 0},
        {"Esc leaves without a pick", 12, {kDown, kEsc}, 2, "001", "002", -1},
        {"any other key leaves without a pick", 12, {kDown, 'x'}, 2, "001", "002", -1},
        {"F4 with no nested browse leaves", 12, {kDown, kF4}, 2, "001", "002", -1, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        MakeNumberedEstates(c.records);
        script.assign(c.keys.begin(), c.keys.end());
        std::memset(EstateRecord, 0, sizeof EstateRecord);
        std::int16_t result = 99;
        BrowseLookup(c.browse, result);
        ASSERT_EQ(waits.size(), c.keys.size());
        const Seen& last = waits.back();
        EXPECT_EQ(last.line, c.line);
        EXPECT_EQ(last.first, c.first);
        EXPECT_EQ(last.highlighted, c.highlighted);
        EXPECT_EQ(result, c.result);
        if (c.result == 0) {
            EXPECT_EQ(CodeOfRecord(), c.highlighted);
        }
        // Lines past the end of the list are blank.
        for (std::int32_t line = 1; line <= kLines; ++line) {
            const Text& row = last.rows[static_cast<std::size_t>(line - 1)];
            const int shown_code = std::atoi(last.first.c_str()) + line - 1;
            if (last.first == "   " || shown_code > c.records) {
                EXPECT_EQ(row, Text(kWidth, ' ')) << line;
            }
        }
        EXPECT_FALSE(Exists("Browse.tmp"));
    }
}

TEST_F(Browse, LinesShowCodeAndNameAndTheRestOfTheWindowIsRestored) {
    MakeEstates({{7, "CAL PEP"}, {42, "LES MORERES"}});
    MoveCursor(2, 17);
    SetCursor(50);
    const Text before = ScreenText();
    EXPECT_EQ(Run(1, {kEsc}), -1);
    ASSERT_EQ(waits.size(), 1u);
    EXPECT_FALSE(waits[0].cursor);
    EXPECT_TRUE(CursorVisible());
    EXPECT_EQ(CursorRow(), 2);
    EXPECT_EQ(CursorColumn(), 17);
    EXPECT_EQ(waits[0].rows[0], "007  CAL PEP       ");
    EXPECT_EQ(waits[0].rows[1], "042  LES MORERES   ");
    EXPECT_EQ(ScreenText(), before);
}

// Only as many records are read as the lines shown need; a page seen before
// comes back from the line file, the record variable untouched.
TEST_F(Browse, LinesAreReadLazilyAndPagesSeenComeBackFromTheLineFile) {
    MakeNumberedEstates(40);
    EXPECT_EQ(Run(1, {kPgDn, kPgUp, kPgDn, kDown, kDown, kDown, kDown, kDown, kEsc}), -1);
    ASSERT_EQ(waits.size(), 9u);
    const std::size_t entry = 10 + Text("001  FINCA").size();
    struct Expect {
        std::size_t wait;
        std::size_t entries;
        const char* record_code;  // the estate in the record variable
        const char* first;
    };
    const Expect expected[] = {
        {0, 5, "006", "001"},  {1, 10, "011", "006"}, {2, 10, "011", "001"},
        {3, 10, "011", "006"}, {7, 10, "011", "006"}, {8, 11, "012", "007"},
    };
    for (const Expect& e : expected) {
        SCOPED_TRACE(e.wait);
        const Seen& s = waits[e.wait];
        EXPECT_EQ(s.file.size(), e.entries * entry);
        EXPECT_EQ(UnpackDigits(s.record.substr(0, 2)).substr(1), e.record_code);
        EXPECT_EQ(s.first, e.first);
    }
}

TEST_F(Browse, LineFileHoldsBackLinksRecordPositionsAndTexts) {
    MakeEstates({{1, "ALFA"}, {2, "BETA  DOS"}, {3, ""}});
    const std::int32_t positions[] = {PositionOfCode(1), PositionOfCode(2), PositionOfCode(3)};
    Run(1, {kEsc});
    ASSERT_EQ(waits.size(), 1u);
    const Text expected_texts[] = {"001  ALFA", "002  BETA  DOS", "003"};
    const Text& file = waits[0].file;
    std::size_t at = 0;
    std::int32_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        ASSERT_LE(at + 10, file.size());
        EXPECT_EQ(Int32At(file, at), previous);
        EXPECT_EQ(Int32At(file, at + 4), positions[i]);
        EXPECT_NE(positions[i], 0);
        const std::size_t length =
            static_cast<unsigned char>(file[at + 8]) |
            static_cast<std::size_t>(static_cast<unsigned char>(file[at + 9])) << 8;
        EXPECT_EQ(file.substr(at + 10, length), expected_texts[i]);
        previous = static_cast<std::int32_t>(at + 1);
        at += 10 + length;
    }
    EXPECT_EQ(at, file.size());
}

Text TitleRow(const Seen& seen) {
    return seen.title.substr(kLeftColumn - 1, kWidth + 2);
}

Text Frame(int count) {
    return Text(static_cast<std::size_t>(count), '\xCD');
}

// Lines of 23 characters run 4 columns past the window's 19.
TEST_F(Browse, LeftAndRightScrollByEightColumnsOnlyWhenALineRunsPast) {
    struct Case {
        const char* what;
        bool wide;
        std::vector<KeyCode> keys;
        Text line1;
        Text title;
    };
    const Text start_title =
        "\xC9"
        "CODI NOM" +
        Frame(11);
    const Case cases[] = {
        {"Right refused without overflow",
         false,
         {kRight, kEsc},
         "001  ALFA          ",
         start_title + "\xBB"},
        {"the title is drawn before the first page",
         true,
         {kEsc},
         "001  NOM LLARG DE F",
         start_title + "\xBB"},
        {"Right by 8", true, {kRight, kEsc}, " LLARG DE FINCA    ", "\x11" + Frame(19) + "\xBB"},
        {"a second Right is refused",
         true,
         {kRight, kRight, kEsc},
         " LLARG DE FINCA    ",
         "\x11" + Frame(19) + "\xBB"},
        {"Left back: more to the right",
         true,
         {kRight, kLeft, kEsc},
         "001  NOM LLARG DE F",
         start_title + "\x10"},
        {"Left at column 1 is refused",
         true,
         {kLeft, kEsc},
         "001  NOM LLARG DE F",
         start_title + "\xBB"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        if (c.wide)
            MakeEstates({{1, "NOM LLARG DE FINCA"}, {2, "CURT"}});
        else
            MakeEstates({{1, "ALFA"}, {2, "BETA"}});
        EXPECT_EQ(Run(1, c.keys), -1);
        ASSERT_EQ(waits.size(), c.keys.size());
        EXPECT_EQ(waits.back().rows[0], c.line1);
        EXPECT_EQ(TitleRow(waits.back()), c.title);
    }
}

TEST_F(Browse, TitleLineShowsUnderscoresAsBlanksAndBlanksAsTheFrame) {
    struct Case {
        const char* title;
        Text row;
    };
    const Case cases[] = {
        {"CODI_NOM",
         "\xC9"
         "CODI NOM" +
             Frame(11) + "\xBB"},
        {"COD NOM",
         "\xC9"
         "COD\xCD"
         "NOM" +
             Frame(12) + "\xBB"},
        {"_NOM_",
         "\xC9"
         " NOM " +
             Frame(14) + "\xBB"},
        {"", "\xC9" + Frame(19) + "\xBB"},
        {"ABCDEFGHIJKLMNOPQRS",
         "\xC9"
         "ABCDEFGHIJKLMNOPQRS\xBB"},
        {"ABCDEFGHIJKLMNOPQRST",
         "\xC9"
         "ABCDEFGHIJKLMNOPQRS\x10"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TearDown();
        SetUp();
        Text form = kFormText;
        const std::size_t at = form.find("\"CODI_NOM\"");
        form.replace(at, 10, Text("\"") + c.title + "\"");
        ASSERT_TRUE(LoadFormText(form));
        MakeNumberedEstates(2);
        Run(1, {kEsc});
        ASSERT_EQ(waits.size(), 1u);
        EXPECT_EQ(TitleRow(waits[0]), c.row);
    }
}

// Browse 3 gives no line for any record, so the whole file is read looking
// for one; Esc waiting on the keyboard stops that, and keys before it are
// dropped. The record variable tells how far the reading went.
TEST_F(Browse, EscWhileSkippingRecordsWithoutLinesEndsTheList) {
    struct Case {
        const char* what;
        std::vector<KeyCode> pending;
        const char* reached;
    };
    const Case cases[] = {
        {"nothing pending: every record is read", {}, "300"},
        {"Esc pending: one step", {kEsc}, "002"},
        {"two keys dropped before the Esc", {'a', kDown, kEsc}, "004"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TearDown();
        SetUp();
        MakeNumberedEstates(300);
        for (KeyCode key : c.pending) QueueKeys({key});
        EXPECT_EQ(Run(3, {kDown, kPgDn, kEnter}), -1);
        ASSERT_EQ(waits.size(), 3u);
        EXPECT_EQ(CodeOfRecord(), c.reached);
        EXPECT_TRUE(waits[0].file.empty());
        EXPECT_EQ(waits[0].rows[0], Text(kWidth, ' '));
        EXPECT_EQ(PendingInputCount(), 0u);
    }
}

// Browse 2, opened with F4 from browse 1, lists the estates by name with
// accents and case ignored; its pick is the pick of browse 1, and the hook
// of browse 1 stores the code in the form field.
TEST_F(Browse, NestedBrowseByNamePicksForTheFieldOfBrowseOne) {
    MakeEstates({{1, "MORERES"}, {2, "\xB7LIA"}, {3, "aurora"}, {4, "BETA"}, {5, "\x90S CAL"}});
    const Text before = ScreenText();
    EXPECT_EQ(FieldValue(1, 1), "   ");
    EXPECT_EQ(Run(1, {kDown, kF4, kDown, kDown, kEnter}), 0);
    ASSERT_EQ(waits.size(), 5u);
    const std::vector<Text> by_name = {"002", "003", "004", "005", "001"};
    for (std::size_t line = 0; line < by_name.size(); ++line)
        EXPECT_EQ(waits[2].rows[line].substr(0, 3), by_name[line]) << line;
    EXPECT_EQ(waits[2].rows[0], "002  \xB7LIA          ");
    EXPECT_EQ(TitleRow(waits[2]), "\xC9PER NOM" + Frame(12) + "\xBB");
    EXPECT_EQ(waits[4].highlighted, "004");
    EXPECT_EQ(CodeOfRecord(), "004");

    AfterBrowse(1, 1, 1);
    EXPECT_EQ(FieldValue(1, 1), "004");
    for (std::int16_t row = kTop; row <= kTop + kLines + 1; ++row)
        EXPECT_EQ(ScreenRowText(row), before.substr(static_cast<std::size_t>(row - 1) * 80, 80))
            << row;
    EXPECT_FALSE(Exists("Browse.tmp"));
    EXPECT_EQ(ExitKeysSaved, 0);
}

TEST_F(Browse, NestedBrowseLeftWithEscLeavesBothWithoutAPick) {
    MakeNumberedEstates(3);
    EXPECT_EQ(Run(1, {kF4, kEsc}), -1);
    EXPECT_EQ(waits.size(), 2u);
    EXPECT_EQ(FieldValue(1, 1), "   ");
}

TEST_F(Browse, HooksGiveTheEstateLineAndStoreItsCode) {
    MakeEstates({{123, "ESTRELLA"}});
    std::memcpy(EstateRecord, EstateBytes({123, "ESTRELLA"}).data(), sizeof EstateRecord);
    EXPECT_EQ(BrowseLine(1), "123  ESTRELLA" + Text(22, ' '));
    EXPECT_EQ(BrowseLine(2), BrowseLine(1));
    EXPECT_EQ(BrowseLine(3), "");
    AfterBrowse(2, 1, 1);
    AfterBrowse(1, 0, 0);
    EXPECT_EQ(FieldValue(1, 1), "   ");
    AfterBrowse(1, 1, 1);
    EXPECT_EQ(FieldValue(1, 1), "123");
    Text lower = "x", upper = "y";
    EXPECT_EQ(BrowseSetup(1, lower, upper), 0);
    EXPECT_EQ(lower, "");
    EXPECT_EQ(upper, "");
}

// Records are read without locks during the browse; the caller's lock mode
// comes back afterwards, and the pick stays in the record variable.
TEST_F(Browse, LockModeIsPushedAndPoppedAroundTheBrowse) {
    MakeNumberedEstates(3);
    std::int16_t status = 0;
    SetLockMode(kEstatesFile, "B", status);
    lock_mode_of = [](std::int16_t id) {
        const std::int16_t slot = FindFileSlot(id);
        return slot > 0 ? static_cast<std::int16_t>(SlotAt(slot).lock_mode) : std::int16_t{-1};
    };
    EXPECT_EQ(Run(1, {kDown, kF4, kEnter}), 0);
    ASSERT_EQ(waits.size(), 3u);
    for (const Seen& s : waits) EXPECT_EQ(s.lock_mode, 0);
    EXPECT_EQ(LockModeOf(kEstatesFile), 2);
    EXPECT_EQ(CodeOfRecord(), "001");
}

// The whole road: F4 in the form's field, F4 again for the names, a pick,
// the code in the field and the form ended by the pick on its last field.
TEST_F(Browse, FormFieldGetsThePickOfItsBrowse) {
    MakeNumberedEstates(8);
    SetExitKeys("ea", "1b");
    const Text caller_keys = ExitKeysPressed;
    QueueKeys({kF4});
    script = {kPgDn, kUp, kF4, kDown, kEnter};
    std::int16_t form = 1, last_key = 0;
    RunForm(form, last_key);
    EXPECT_EQ(waits.size(), 5u);
    EXPECT_EQ(FieldValue(1, 1), "002");
    EXPECT_EQ(last_key, kEnter);
    // The exit keys of the form's caller are in force again.
    EXPECT_EQ(ExitKeysPressed, caller_keys);
    EXPECT_EQ(ExitKeysSaved, 0);
}

// Without a data file nothing is read: the entries the line file already
// holds are listed, and Enter is a pick.
TEST_F(Browse, BrowseWithoutDataFileListsTheLineFileAndEnterPicks) {
    auto entry = [](std::int32_t back, const Text& text) {
        Text bytes(10, '\0');
        for (int i = 0; i < 4; ++i)
            bytes[static_cast<std::size_t>(i)] = static_cast<char>(back >> (8 * i));
        bytes[4] = 9;
        bytes[8] = static_cast<char>(text.size());
        return bytes + text;
    };
    WriteFile("Browse.tmp", entry(0, "PRIMERA") + entry(1, "SEGONA"));
    EXPECT_EQ(Run(4, {kDown, kDown, kEnter}), 0);
    ASSERT_EQ(waits.size(), 3u);
    EXPECT_EQ(waits[2].rows[0], "PRIMERA            ");
    EXPECT_EQ(waits[2].rows[1], "SEGONA             ");
    EXPECT_EQ(waits[2].line, 2);
    EXPECT_FALSE(Exists("Browse.tmp"));

    // An empty list is still a pick; a damaged file shows nothing of it.
    WriteFile("Browse.tmp", Text("\x05\x00\x00\x00\x00\x00\x00\x00\xFF\x7F", 10) + "XYZ");
    EXPECT_EQ(Run(4, {kUp, kDown, kPgDn, kEnter}), 0);
    EXPECT_EQ(waits.back().rows[0], Text(kWidth, ' '));
}

// A browse of a file that is not open shows an empty list; a criteria form
// left with Esc ends the browse before it opens, and so does a window too
// small for a line.
TEST_F(Browse, UnopenedFileAndCriteriaFormLeftWithEsc) {
    EXPECT_EQ(Run(1, {kDown, kEnter}), -1);
    EXPECT_EQ(waits.back().rows[0], Text(kWidth, ' '));
    waits.clear();

    MakeNumberedEstates(3);
    QueueKeys({kEsc});
    EXPECT_EQ(Run(5, {}), -1);
    EXPECT_TRUE(waits.empty());

    // A window with no room for a line is not opened at all.
    Text form = kFormText;
    form.replace(form.find("506,0,4,10,10,30"), 16, "506,0,4,10,5,30");
    ASSERT_TRUE(LoadFormText(form));
    const Text before = ScreenText();
    EXPECT_EQ(Run(1, {}), -1);
    EXPECT_TRUE(waits.empty());
    EXPECT_EQ(ScreenText(), before);
    EXPECT_EQ(LockModeOf(kEstatesFile), 0);

    // Nor is one that runs off the screen: the window layer would refuse it,
    // and the close at the end would take the caller's window instead.
    struct Case {
        const char* rectangle;
    };
    const Case cases[] = {
        {"506,0,20,10,26,30"}, {"506,0,4,70,10,81"}, {"506,0,0,10,10,30"}, {"506,0,4,0,10,30"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.rectangle);
        form = kFormText;
        form.replace(form.find("506,0,4,10,10,30"), 16, c.rectangle);
        ASSERT_TRUE(LoadFormText(form));
        const Text under = ScreenText();
        OpenWindow(2, 2, 8, 40);
        DrawWindowFrame(1);
        const Text with_window = ScreenText();
        EXPECT_EQ(Run(1, {}), -1);
        EXPECT_TRUE(waits.empty());
        EXPECT_EQ(ScreenText(), with_window);
        CloseWindow();
        EXPECT_EQ(ScreenText(), under);
        waits.clear();
        ran_out = false;
    }
}

// A read that fails part-way (a damaged page) ends the list where it
// stopped, but the operator is told, once, in a box naming the file and the
// status; the lines before the damage can still be picked.
TEST_F(Browse, ADamagedFileEndsTheListWithABox) {
    MakeNumberedEstates(400);
    std::int16_t status = 0;
    CloseDataFiles(status);
    DamageSecondHalf(root_ / "DADES" / "FinquesV.dat");
    OpenDataFile(kEstatesFile, RootDir + "DADES\\FinquesV", EstateRecord, status);
    ASSERT_EQ(status, 0);

    std::vector<KeyCode> keys(100, kPgDn);
    keys.push_back(kUp);
    keys.push_back(kEnter);
    EXPECT_EQ(Run(1, keys), 0);
    int boxes = 0;
    for (const Seen& s : waits) {
        if (s.screen.find("ERROR EN LLEGIR EL FITXER " + RootDir + "DADES\\FinquesV (") ==
            Text::npos)
            continue;
        ++boxes;
        EXPECT_NE(s.screen.find("NO \x90S COMPLETA."), Text::npos) << s.screen;
    }
    EXPECT_EQ(boxes, 1);
    // The list ended before the damage: fewer lines than estates, and the
    // last of them picked.
    const int last_code = std::stoi(CodeOfRecord());
    EXPECT_GT(last_code, 1);
    EXPECT_LT(last_code, 400);
    EXPECT_EQ(WinDepth, 0);
}

// The line file holds the operator's data and is never written through
// whatever another user planted at its name: the browse then lists nothing,
// and the operator's own file is as it was.
TEST_F(Browse, PlantedLineFileIsNeverWrittenThrough) {
    MakeNumberedEstates(8);
    temp_dir = RootDir + "elsewhere/";  // the watch must not open a FIFO itself
    for (const planted::Case& c : planted::kCases) {
        const std::filesystem::path line_file = root_ / "Browse.tmp";
        const std::filesystem::path victim = root_ / "victim";
        if (!planted::Plant(c.kind, line_file, victim)) continue;
        waits.clear();
        EXPECT_EQ(Run(1, {kDown, kEnter}), -1) << c.what;
        ASSERT_FALSE(waits.empty()) << c.what;
        EXPECT_EQ(waits.back().rows[0], Text(kWidth, ' ')) << c.what;
        EXPECT_EQ(planted::ReadWhole(victim), planted::kVictimContent) << c.what;
        std::filesystem::remove_all(line_file);
    }
}

}  // namespace
