// The receipts screen through the virtual console: layout and colours,
// paging and the total, names, amounts, ignored keys.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "receipts_fixture.h"

using namespace enquiry_test;

namespace {

constexpr KeyCode kEsc = keys::kEsc, kPgUp = keys::kPgUp, kPgDn = keys::kPgDn;

// Row 3 of every page has the same column heads twice, because each row holds two receipts and the
// second half starts at column 41.
const Text kHeading = "DEP  D.EXPED.       IMPORT  ESTAT       DEP  D.EXPED.       IMPORT  ESTAT";
// Row 4 underlines each head; both rows are compared whole on every foot checked.
const Text kUnderline =
    "---  ---------- ----------  ---------   ---  ---------- ----------  ---------";

// One receipt as it stands in its half: unit, date, amount, state text.
Text Half(const Text& unit, const Text& date, const Text& amount, const Text& state) {
    // A three-digit unit, two blanks, a ten-column date, a blank, a ten-column amount and two
    // blanks. This puts the date at column 6, the amount at 17 and the state at 29 of its half,
    // and 46, 57 and 69 on the right.
    return unit + "  " + date + " " + amount + "  " + state;
}

// True when any of the 25 captured rows contains the total label; used for feet where the list
// goes on and no total may be drawn.
bool ShowsTotal(const Foot& foot) {
    for (const Text& row : foot.rows) {
        if (row.find("TOTAL") != Text::npos) return true;
    }
    return false;
}

// One cell whose attribute byte is checked. The background is in the high four bits and the
// foreground in the low, so 0x1F is 15 on 1, 0x70 is 0 on 7 and 0x07 is 7 on 0, matching the table
// SetUp writes.
struct Place {
    std::int16_t row, column;
    std::uint8_t attribute;
};
// The cells checked are the first and last of the page label, of the name field, of the heading
// and of the underline, three receipt cells on row 5 and one on row 6, then the first and last
// cells of the total beside it.
constexpr Place kPlaces[] = {{1, 67, 0x07}, {1, 79, 0x07}, {2, 37, 0x70}, {2, 68, 0x70},
                             {3, 1, 0x07},  {4, 77, 0x07}, {5, 1, 0x1F},  {5, 41, 0x1F},
                             {5, 70, 0x1F}, {6, 1, 0x1F},  {6, 41, 0x07}, {6, 66, 0x07}};

TEST_F(ReceiptsTest, LayoutColoursAndLeaving) {
    // Only the three receipts of estate 2 are listed, in unit order 1, 2, 13 even though unit 13
    // has the earliest date. The total is 123456 + 0 + 50 hundredths, shown as 1.235'06.
    MakeFiles({{1, 9, "20240101", 0, 5000, 'P'},
               {2, 1, "20240305", 0, 123456, 'P'},
               {2, 2, "20241231", 0, 0, 'D'},
               {2, 13, "20240105", 0, 50, 'P'},
               {3, 1, "20240101", 0, 5000, 'D'}});
    // No scripted keys, so AtFoot answers the only foot with Esc.
    Show({});
    ASSERT_EQ(feet.size(), 1u);
    const Foot& foot = feet[0];
    // The page label takes 13 columns from column 67, with the page number right-aligned at its
    // end.
    EXPECT_EQ(foot.Row(1), Padded(Text(66, ' ') + "PANTALLA    1"));
    // The estate's own name, picked by the blank choice SetUp gives SetEstate, starts at column 38
    // after two blanks and is padded with blanks.
    EXPECT_EQ(foot.Row(2), Padded(Text(36, ' ') + " FINCA DEL CARRER MAJOR         "));
    EXPECT_EQ(foot.Row(3), Padded(kHeading));
    EXPECT_EQ(foot.Row(4), Padded(kUnderline));
    // Receipts fill a row left half first: units 1 and 2 share row 5, 'P' shows as PENDENT and 'D'
    // as TORNAT, and a zero amount still prints 0'00.
    EXPECT_EQ(foot.Row(5), Padded(Padded(Half("001", "5/3/2024  ", "  1.234'56", "PENDENT"), 40) +
                                  Half("002", "31/12/2024", "      0'00", "TORNAT")));
    // The third receipt stands alone on the left of row 6, so the total takes the right half of
    // that same row rather than a row of its own.
    EXPECT_EQ(foot.Row(6), Padded(Padded(Half("013", "5/1/2024  ", "      0'50", "PENDENT"), 40) +
                                  "TOTAL             1.235'06"));
    EXPECT_EQ(foot.Row(7), Padded(""));
    // There is only one page, so Esc is the whole exit-key set and neither PgUp nor PgDn is
    // offered.
    EXPECT_EQ(foot.offered, std::vector<KeyCode>{kEsc});

    // After Esc: rows 1 to 4 stay for the form to draw over, the list area
    // is blank, the exit-key set is empty again.
    EXPECT_EQ(ScreenRowText(1), foot.Row(1));
    EXPECT_EQ(ScreenRowText(2), foot.Row(2));
    EXPECT_EQ(ScreenRowText(4), foot.Row(4));
    // Every list row is checked, including row 24, where a full page's total would be drawn.
    for (std::int16_t row = 5; row <= 24; ++row) EXPECT_EQ(ScreenRowText(row), Padded("")) << row;
    EXPECT_TRUE(ExitKeysPressed.empty());
    // The Esc queued by AtFoot was read, and nothing else is left in the input queue.
    EXPECT_EQ(PendingInputCount(), 0u);

    // Colours: label, heading and total normal (7 on 0), name reverse (0 on
    // 7), receipts highlight (15 on 1).
    StartVirtualConsole();
    test_support::OnKeyWait([] {
        for (const Place& p : kPlaces) {
            EXPECT_EQ(ScreenAttribute(p.row, p.column), p.attribute) << p.row << "," << p.column;
        }
        QueueKeys({kEsc});
    });
    ShowEstateReceipts();
}

// What one foot of the list must show.
struct Expect {
    std::size_t foot;   // 0-based
    const char* label;  // row 1 from column 67
    std::vector<KeyCode> offered;
    const char* left;   // unit at row 5, column 1
    const char* right;  // unit at row 5, column 41
    int total_row;      // 0: no total on this foot
    const char* total;  // the amount after the total label
};

// Builds a script of times feet that each press key, followed by the given feet. With the Esc of
// the foot after them, Repeat(kPgDn, 23, four more) gives 28 feet.
std::vector<std::vector<KeyCode>> Repeat(KeyCode key, int times,
                                         std::vector<std::vector<KeyCode>> then) {
    std::vector<std::vector<KeyCode>> keys(static_cast<std::size_t>(times), {key});
    keys.insert(keys.end(), then.begin(), then.end());
    return keys;
}

TEST_F(ReceiptsTest, PagingAndTotal) {
    struct Case {
        const char* what;
        std::vector<Receipt> receipts;
        std::vector<std::vector<KeyCode>> keys;
        std::size_t feet;
        std::vector<Expect> expect;
    };
    // States other than P and D, including other capitals, are never listed and add nothing to the
    // total.
    const std::vector<Receipt> others = {{2, 50, "20240101", 0, 1000, 'X'},
                                         {2, 51, "20240101", 0, 1000, ' '},
                                         {2, 52, "20240101", 0, 1000, 'p'}};
    // A page holds 38 receipts in rows 5 to 23, leaving row 24 for the total. With 37 the total
    // sits beside unit 37 on row 23, 38 push it to row 24, and a 39th opens page 2. Listed amounts
    // are 100 x unit, so 38 receipts total 100 x 741, shown as 741'00. With 900, page 24 starts at
    // unit 23 x 38 + 1 = 875.
    const Case cases[] = {
        {"none listed: the total on row 5, only Esc",
         With(Listed(0), {{2, 4, "20240101", 0, 1000, 'X'}}),
         {},
         1,
         {{0, "PANTALLA    1", {kEsc}, "   ", "TOT", 5, "      0'00"}}},
        {"one", Listed(1), {}, 1, {{0, "PANTALLA    1", {kEsc}, "001", "TOT", 5, "      1'00"}}},
        {"37: the total beside the last",
         Listed(37),
         {},
         1,
         {{0, "PANTALLA    1", {kEsc}, "001", "002", 23, "    703'00"}}},
        {"exactly 38: the total on row 24",
         Listed(38),
         {},
         1,
         {{0, "PANTALLA    1", {kEsc}, "001", "002", 24, "    741'00"}}},
        {"39: the last one alone on page 2",
         Listed(39),
         {{kPgDn}},
         2,
         {{0, "PANTALLA    1", {kEsc, kPgDn}, "001", "002", 0, ""},
          {1, "PANTALLA    2", {kEsc, kPgUp}, "039", "TOT", 5, "    780'00"}}},
        {"38 followed only by other states: no empty page",
         With(Listed(38), others),
         {},
         1,
         {{0, "PANTALLA    1", {kEsc}, "001", "002", 24, "    741'00"}}},
        {"38 and other states, then one more listed",
         With(With(Listed(38), others), {{2, 60, "20240101", 0, 1, 'D'}}),
         {{kPgDn}},
         2,
         {{0, "PANTALLA    1", {kEsc, kPgDn}, "001", "002", 0, ""},
          {1, "PANTALLA    2", {kEsc, kPgUp}, "060", "TOT", 5, "    741'01"}}},
        {"other states between listed ones leave no gap",
         {{2, 1, "20240101", 0, 100, 'X'},
          {2, 2, "20240101", 0, 100, 'P'},
          {2, 3, "20240101", 0, 300, 'A'},
          {2, 4, "20240101", 0, 400, 'D'},
          {2, 5, "20240101", 0, 500, 'x'},
          {2, 6, "20240101", 0, 500, 'd'},
          {2, 7, "20240101", 0, 700, 'P'},
          {2, 8, "20240101", 0, 800, 'Z'}},
         {},
         1,
         {{0, "PANTALLA    1", {kEsc}, "002", "004", 6, "     12'00"}}},
        {"PgDn, PgUp, PgDn: each receipt counted once",
         Listed(40),
         {{kPgDn}, {kPgUp}, {kPgDn}},
         4,
         {{1, "PANTALLA    2", {kEsc, kPgUp}, "039", "040", 6, "    820'00"},
          {2, "PANTALLA    1", {kEsc, kPgDn}, "001", "002", 0, ""},
          {3, "PANTALLA    2", {kEsc, kPgUp}, "039", "040", 6, "    820'00"}}},
        {"back to page 1 and down again from there",
         Listed(80),
         {{kPgDn}, {kPgUp}, {kPgDn}, {kPgDn}},
         5,
         {{2, "PANTALLA    1", {kEsc, kPgDn}, "001", "002", 0, ""},
          {3, "PANTALLA    2", {kEsc, kPgUp, kPgDn}, "039", "040", 0, ""},
          {4, "PANTALLA    3", {kEsc, kPgUp}, "077", "078", 7, "  3.240'00"}}},
        {"more than 22 pages: page 24 and back",
         Listed(900),
         Repeat(kPgDn, 23, {{kPgUp}, {kPgUp}, {kPgDn}, {kPgDn}}),
         28,
         {{21, "PANTALLA   22", {kEsc, kPgUp, kPgDn}, "799", "800", 0, ""},
          {22, "PANTALLA   23", {kEsc, kPgUp, kPgDn}, "837", "838", 0, ""},
          {23, "PANTALLA   24", {kEsc, kPgUp}, "875", "876", 18, "405.450'00"},
          {24, "PANTALLA   23", {kEsc, kPgUp, kPgDn}, "837", "838", 0, ""},
          {25, "PANTALLA   22", {kEsc, kPgUp, kPgDn}, "799", "800", 0, ""},
          {26, "PANTALLA   23", {kEsc, kPgUp, kPgDn}, "837", "838", 0, ""},
          {27, "PANTALLA   24", {kEsc, kPgUp}, "875", "876", 18, "405.450'00"}}},
    };
    // Each case builds its own files and console; feet is cleared here because SetUp runs only
    // once for all the cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        MakeFiles(c.receipts);
        StartVirtualConsole();
        feet.clear();
        Show(c.keys);
        ASSERT_EQ(feet.size(), c.feet);
        for (const Expect& e : c.expect) {
            SCOPED_TRACE("foot " + std::to_string(e.foot));
            const Foot& foot = feet[e.foot];
            EXPECT_EQ(foot.At(1, 67, 13), e.label);
            EXPECT_EQ(foot.offered, e.offered);
            EXPECT_EQ(foot.At(5, 1, 3), e.left);
            EXPECT_EQ(foot.At(5, 41, 3), e.right);
            if (e.total_row == 0) {
                EXPECT_FALSE(ShowsTotal(foot));
            } else {
                // The total label is padded to 16 columns and followed by the amount in 10, 26
                // columns in all from column 41; row 25 stays blank under any total.
                EXPECT_EQ(foot.At(e.total_row, 41, 26), Text("TOTAL           ") + e.total);
                EXPECT_EQ(foot.Row(25), Padded(""));
            }
            // The heading never moves.
            EXPECT_EQ(foot.Row(3), Padded(kHeading));
        }
        // Files are closed and removed so the next case's MakeFiles writes and opens them anew.
        std::int16_t status = 0;
        CloseDataFiles(status);
        std::filesystem::remove(root_ / "DADES" / "CobramV.dat");
        std::filesystem::remove(root_ / "DADES" / "PropietV.dat");
    }
}

// Receipts with the very same key (unit, date and series) on both sides of
// a page boundary: a page found again through its start key shows the same
// receipts as the first time.
TEST_F(ReceiptsTest, DuplicateKeysAcrossAPageBoundary) {
    // 41 receipts share one key with amounts of 1 to 41 hundredths, then one more has series 1.
    // Page 1 takes amounts 1 to 38 and page 2 the other four, so the total is 903 hundredths,
    // shown as 9'03 on row 7.
    std::vector<Receipt> receipts;
    for (int n = 1; n <= 41; ++n) receipts.push_back({2, 1, "20240305", 0, n, 'P'});
    receipts.push_back({2, 1, "20240305", 1, 42, 'P'});
    MakeFiles(receipts);
    Show({{kPgDn}, {kPgUp}, {kPgDn}});
    ASSERT_EQ(feet.size(), 4u);
    // The amount columns are 17 and 57, so these four checks read page 2's receipts in order.
    EXPECT_EQ(feet[1].At(5, 17, 10), "      0'39");
    EXPECT_EQ(feet[1].At(5, 57, 10), "      0'40");
    EXPECT_EQ(feet[1].At(6, 17, 10), "      0'41");
    EXPECT_EQ(feet[1].At(6, 57, 10), "      0'42");
    // Page 1 found again by PgUp, and page 2 found again by PgDn, match their first showings row
    // for row.
    EXPECT_EQ(feet[2].rows, feet[0].rows);
    EXPECT_EQ(feet[3].rows, feet[1].rows);
    EXPECT_EQ(feet[3].At(7, 41, 26), "TOTAL                 9'03");
}

TEST_F(ReceiptsTest, NameLine) {
    struct Case {
        const char* what;
        char choice;
        int owner;
        Text expected;  // the 30 characters between the blanks
    };
    const Case cases[] = {
        {"the estate's own name", 'N', 7, "FINCA DEL CARRER MAJOR"},
        {"a blank choice", ' ', 7, "FINCA DEL CARRER MAJOR"},
        {"the owner's name", 'P', 7, "PERE MART\x8D I FONT"},
        {"a missing owner: blanks", 'P', 9, ""},
        {"a lower-case p is not the choice", 'p', 7, "FINCA DEL CARRER MAJOR"},
    };
    // Owners 6 and 8 sit either side of owner 7, so a name read from a neighbouring record would
    // show.
    MakeFiles(Listed(1), {{6, "ANNA SOLER"}, {7, "PERE MART\x8D I FONT"}, {8, "JOAN PUIG"}});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Only the estate record changes between cases; the files stay as they were made.
        SetEstate(2, c.owner, "FINCA DEL CARRER MAJOR", c.choice);
        std::memset(OwnerRecord, 'Z', sizeof OwnerRecord);  // a previous read's leftovers
        StartVirtualConsole();
        feet.clear();
        Show({});
        ASSERT_EQ(feet.size(), 1u);
        // From column 36: two blanks, the 30-character name padded with blanks, then two blanks. A
        // missing owner leaves the field blank rather than showing the Z bytes.
        EXPECT_EQ(feet[0].At(2, 36, 34), " " + Padded(" " + c.expected, 31) + "  ");
    }
}

TEST_F(ReceiptsTest, Amounts) {
    struct Case {
        const char* what;
        const char* currency;  // alternate currency selected for the screen
        std::int32_t first, second;
        const char* first_text;
        const char* second_text;
        const char* total_text;
    };
    const Case cases[] = {
        {"negative", "", -5000, -1, "    -50'00", "      -'01", "    -50'01"},
        // Amounts too large for their ten columns run on to the right, whole.
        {"a total larger than any receipt", "", 99999999, 99999999, "999.999'99", "999.999'99",
         "1.999.999'98"},
        {"the largest amounts", "", 2147483647, -2147483647 - 1, "21474836'47", "-21474836'48",
         "      -'01"},
        {"a large total", "", 2147483647, 2147483647, "21474836'47", "21474836'47",
         "42.949.672'94"},
        {"in pesetas", "P", 123456, 100, "   205.414", "       166", "   205.580"},
        {"pesetas, negative", "P", -123456, 0, "  -205.414", "         0", "  -205.414"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Unit 1 is pending and unit 2 returned, so the left half shows the first amount and the
        // right half the second.
        MakeFiles({{2, 1, "20240305", 0, c.first, 'P'}, {2, 2, "20240305", 0, c.second, 'D'}});
        SelectCurrency(Text("x,") + c.currency);
        SelectCurrency("p");
        StartVirtualConsole();
        feet.clear();
        Show({});
        // The selection is cleared before any assertion, so a failed ASSERT_EQ below cannot carry
        // it into the next case.
        SelectCurrency("");
        ASSERT_EQ(feet.size(), 1u);
        const Foot& foot = feet[0];
        // Twelve columns are read so that an amount running past its ten, such as -21474836'48, is
        // seen whole. The total of 2147483647 and -2147483648 is -1 hundredth, shown as -'01.
        // Twice 2147483647 totals 4294967294, so the total is not cut to 32 bits.
        EXPECT_EQ(foot.At(5, 17, 12), Padded(c.first_text, 12));
        EXPECT_EQ(foot.At(5, 57, 12), Padded(c.second_text, 12));
        EXPECT_EQ(foot.At(5, 29, 7), "PENDENT");  // the layout holds whatever the amount
        EXPECT_EQ(foot.At(5, 69, 6), "TORNAT");
        EXPECT_EQ(foot.At(6, 41, 40), Padded(Text("TOTAL           ") + c.total_text, 40));
        std::int16_t status = 0;
        CloseDataFiles(status);
        std::filesystem::remove(root_ / "DADES" / "CobramV.dat");
        std::filesystem::remove(root_ / "DADES" / "PropietV.dat");
    }
}

// Keys that are not offered, and clicks, change nothing: a PgUp on page 1
// or a PgDn on the last page is not taken.
TEST_F(ReceiptsTest, KeysNotOfferedAreIgnored) {
    MakeFiles(Listed(39));
    // PgUp is not offered on page 1, and the other keys are never offered by this screen.
    const KeyCode ignored[] = {kPgUp, 'a', keys::kEnter, keys::kDown, keys::kHome, keys::kF10};
    // At the first foot every ignored key is pressed, then PgDn goes to page 2. At the second,
    // PgDn on the last page and End are ignored and PgUp returns to page 1. The third foot gets
    // Esc.
    Show({{ignored[0], ignored[1], ignored[2], ignored[3], ignored[4], ignored[5], kPgDn},
          {kPgDn, keys::kEnd, kPgUp}});
    ASSERT_EQ(feet.size(), 3u);
    EXPECT_EQ(feet[1].At(1, 67, 13), "PANTALLA    2");
    EXPECT_EQ(feet[2].At(1, 67, 13), "PANTALLA    1");
    EXPECT_EQ(feet[2].rows, feet[0].rows);
    // Ignored keys make no sound.
    EXPECT_EQ(BeepCount(), 0);

    // Clicks anywhere, on the page label too.
    StartVirtualConsole();
    MouseState = 0;
    feet.clear();
    script.clear();
    // This hook records each foot itself. On the first it queues clicks on the page label, in the
    // list and in the bottom-right corner, then PgDn.
    test_support::OnKeyWait([] {
        feet.push_back({});
        if (feet.size() == 1) {
            QueueClick(1, 70);
            QueueClick(5, 1, 2);
            QueueClick(25, 80);
            QueueKeys({kPgDn});
        } else {
            // Offset 66 is column 67: the clicks changed nothing, and PgDn still reached page 2.
            EXPECT_EQ(ScreenRowText(1).substr(66, 13), "PANTALLA    2");
            QueueKeys({kEsc});
        }
    });
    ShowEstateReceipts();
    // Exactly two waits, so no click started or ended a wait of its own.
    EXPECT_EQ(feet.size(), 2u);
}

}  // namespace
