// `ludraken-data report`: its figures against the receipts screen run on the
// same demo installation, its printed pages, its languages and its refusals.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <sstream>
#include <string>
#include <vector>

#include "app/packed_digits.h"
#include "app/session_config.h"
#include "console/keyboard.h"
#include "console/virtual_console.h"
#include "data/data_files.h"
#include "data/record_ops.h"
#include "enquiry/receipts_screen.h"
#include "format/dates.h"
#include "format/number_format.h"
#include "support/idle_hooks.h"
#include "tool_runner.h"

using namespace tool_test;

namespace {

// Checks `ludraken-data report` on one demo installation, built once for the whole suite, against
// the program's own receipts screen run in this process on a virtual console. The text output is
// cut at form feeds into pages and lines. ReadPrinted takes each page's lines from index 5 up to
// the first blank line as receipts, and the lines after that blank as totals. RunEnquiry sets the
// session globals, opens the three data files, reads the estate and runs the screen with
// PageToTheEnd hooked to every key wait, through the pointer running, which must be set before the
// hook is installed and cleared after it. The CSV output is checked against the same figures.
std::vector<std::string> Lines(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Cuts at every separator and keeps empty parts, so there is one more part than there are
// separators: "a\fb\f" gives "a", "b" and "". Empty text gives a single empty part.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (char c : text) {
        if (c == separator) {
            parts.emplace_back();
        } else {
            parts.back() += c;
        }
    }
    return parts;
}

// Only spaces are stripped, not tabs. Text of spaces alone, or empty text, gives "". Example: "
// 12,50 " gives "12,50".
std::string Trim(const std::string& text) {
    const std::size_t first = text.find_first_not_of(' ');
    if (first == std::string::npos) return "";
    return text.substr(first, text.find_last_not_of(' ') - first + 1);
}

// Characters, not bytes: the report is UTF-8.
std::size_t Columns(const std::string& utf8) {
    // Counts every byte that is not a UTF-8 continuation byte (10xxxxxx): "PÀGINA" is 7 bytes and
    // 6 columns.
    std::size_t n = 0;
    for (unsigned char c : utf8) n += (c & 0xC0) != 0x80 ? 1 : 0;
    return n;
}

// The CSV fields of a line whose only quoted field is the name (a comma may
// stand in it).
std::vector<std::string> CsvFields(const std::string& line) {
    // A quote toggles whether commas split and is itself dropped: 1,"Puig, J",3 gives 1, Puig, J
    // and 3. There is at least one field, so an empty line gives one empty field.
    std::vector<std::string> fields(1);
    bool quoted = false;
    for (char c : line) {
        if (c == '"') {
            quoted = !quoted;
        } else if (c == ',' && !quoted) {
            fields.emplace_back();
        } else {
            fields.back() += c;
        }
    }
    return fields;
}

// "-1.234,56" -> -123456: the installation's separators ("," decimal, "."
// thousands).
long long Hundredths(const std::string& shown) {
    // Keeps only digits and minus signs, so both separators vanish and the two decimals become the
    // last two digits. This reads hundredths only when the shown amount has exactly two decimals.
    // Text with no digit makes std::stoll throw.
    std::string digits;
    for (char c : shown) {
        if ((c >= '0' && c <= '9') || c == '-') digits += c;
    }
    return std::stoll(digits);
}

// What the receipts screen showed for an estate, paged with PgDn to its
// last page.
struct Enquiry {
    std::string name;   // row 2, trimmed, UTF-8
    std::string total;  // the amount after "TOTAL", trimmed
    // Incremented on every key wait, so it counts each page the screen showed, the last one
    // included.
    int pages = 0;
};

// Set by RunEnquiry only while ShowEstateReceipts runs; PageToTheEnd dereferences it without a
// check.
Enquiry* running = nullptr;

void PageToTheEnd() {
    ++running->pages;
    bool page_down_offered = false;
    // ExitKeysPressed holds the keys the screen offers, two bytes each, low byte first: bytes 0x51
    // and 0x49 give 0x4951. An odd last byte is skipped by the i + 1 bound.
    for (std::size_t i = 0; i + 1 < ExitKeysPressed.size(); i += 2) {
        const int code = static_cast<unsigned char>(ExitKeysPressed[i]) |
                         static_cast<unsigned char>(ExitKeysPressed[i + 1]) << 8;
        page_down_offered = page_down_offered || code == keys::kPgDn;
    }
    // While PgDn is offered, the key is queued and nothing is read, so the next wait comes back
    // here on the following page. Only the last page, which offers no PgDn, is read.
    if (page_down_offered) {
        QueueKeys({keys::kPgDn});
        return;
    }
    // The name from column 37 on; the form's label before it is ASCII.
    running->name = Trim(ScreenRowUtf8(2).substr(36));
    // Scans rows 5 to 25 for "TOTAL" at index 40 and takes the amount from index 56. With no
    // match, total stays empty, which FiguresAreTheScreens fails on.
    for (std::int16_t row = 5; row <= 25; ++row) {
        const Text line = ScreenRowText(row);
        if (line.compare(40, 5, "TOTAL") == 0) running->total = Trim(line.substr(56));
    }
    // Esc is queued only after the last page has been read, to leave the screen.
    QueueKeys({keys::kEsc});
}

// Runs the program's own receipts screen on the installation at root.
Enquiry RunEnquiry(const std::string& root, int estate) {
    Enquiry seen;
    // The data file names below are appended straight onto RootDir, hence the trailing slash.
    // NUVROOT gets the same value and is unset again at the end.
    RootDir = root + "/";
    ::setenv("NUVROOT", RootDir.c_str(), 1);
    LanguageCode = "CAT";
    // Number and date settings are reset on each run, so each enquiry starts from the same
    // settings whatever an earlier one left.
    ResetNumberSettings();
    ResetDateSettings();
    SelectCurrency("a,E");
    SelectCurrency("x,");
    SelectCurrency("");
    StartVirtualConsole();
    std::int16_t status = 0;
    OpenDataFile(kOwnersFile, RootDir + "DADES\\PropietV", OwnerRecord, status);
    EXPECT_EQ(status, 0);
    OpenDataFile(kEstatesFile, RootDir + "DADES\\FinquesV", EstateRecord, status);
    EXPECT_EQ(status, 0);
    OpenDataFile(kReceiptsFile, RootDir + "DADES\\CobramV", ReceiptRecord, status);
    EXPECT_EQ(status, 0);
    char digits[8];
    // The estate code as four digits, estate 3 giving "0003", packed as key 0 of the estates file.
    // A failed status is reported, but the screen still runs.
    std::snprintf(digits, sizeof digits, "%04d", estate);
    ReadByKey(kEstatesFile, 0, PackDigits(digits), 0, status);
    EXPECT_EQ(status, 0) << "estate " << estate;
    running = &seen;
    // The hook is installed only around ShowEstateReceipts and removed before running is cleared,
    // so no key wait outside it reaches PageToTheEnd with a null or stale pointer.
    test_support::OnKeyWait(PageToTheEnd);
    ShowEstateReceipts();
    test_support::OnKeyWait(nullptr);
    running = nullptr;
    // Every call opens the files anew, so they are closed after each run.
    CloseDataFiles(status);
    ::unsetenv("NUVROOT");
    return seen;
}

// The text report's lines after the column heading of its last page,
// from the blank line before the totals on.
struct Printed {
    std::vector<std::vector<std::string>> pages;  // lines of each page
    std::vector<std::string> receipts;            // receipt lines, all pages
    std::vector<std::string> totals;              // label line, states, TOTAL
};

Printed ReadPrinted(const std::string& text) {
    Printed printed;
    // Each form feed starts a page. Every page's lines are kept so that the page tests can check
    // headings and sizes.
    for (const std::string& page : Split(text, '\f')) printed.pages.push_back(Lines(page));
    for (const auto& page : printed.pages) {
        for (std::size_t i = 5; i < page.size(); ++i) {
            if (page[i].empty()) {
                // The lines after the blank line become the totals. assign replaces earlier ones,
                // so the last page with a blank line decides. Example: 5 heading lines, 3
                // receipts, a blank and 4 lines give 3 receipts and 4 totals.
                printed.totals.assign(page.begin() + static_cast<long>(i) + 1, page.end());
                break;
            }
            printed.receipts.push_back(page[i]);
        }
    }
    return printed;
}

// A line of the totals: label, count ending at column 25, amount ending at
// column 41.
long long TotalCount(const std::string& line) {
    // Characters 17 to 24, the count right-aligned to column 25: "      38" gives 38.
    return std::stoll(Trim(line.substr(17, 8)));
}
std::string TotalAmount(const std::string& line) {
    // Everything from index 25, trimmed: the amount right-aligned to column 41.
    return Trim(line.substr(25));
}

// The demo installation is made once in SetUpTestSuite and shared by every test through the static
// members. The ScratchDir is on the heap, so it lasts until TearDownTestSuite deletes it.
class ReportTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        scratch_ = new ScratchDir;
        root_ = *scratch_ / "OFFICE";
        ASSERT_EQ(RunTool({"demo", root_}).exit_code, 0);
    }
    static void TearDownTestSuite() {
        delete scratch_;
        scratch_ = nullptr;
    }
    static ScratchDir* scratch_;
    static std::string root_;
};

ScratchDir* ReportTest::scratch_ = nullptr;
std::string ReportTest::root_;

// Estates 1, 2 and 3 hold 38, 39 and 900 listed receipts; 5 has receipts
// in other states between them, 6 shows its owner's name, 4 lists nothing.
TEST_F(ReportTest, FiguresAreTheScreens) {
    struct Case {
        int estate;
        std::size_t listed;  // 0: whatever the demo holds
    };
    // A listed value of 0 skips only the count check; the other checks run for all six estates.
    const Case cases[] = {{1, 38}, {2, 39}, {3, 900}, {4, 0}, {5, 0}, {6, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE("estate " + std::to_string(c.estate));
        const std::string estate = std::to_string(c.estate);
        const RunResult text = RunTool({"report", root_, estate});
        const RunResult csv = RunTool({"report", root_, estate, "--format", "csv"});
        ASSERT_EQ(text.exit_code, 0) << text.err;
        ASSERT_EQ(csv.exit_code, 0) << csv.err;
        const Enquiry screen = RunEnquiry(root_, c.estate);
        // An empty total means PageToTheEnd found no TOTAL row.
        ASSERT_FALSE(screen.total.empty());

        const Printed printed = ReadPrinted(text.out);
        // Four totals lines: the labels, two state lines and the TOTAL line.
        ASSERT_EQ(printed.totals.size(), 4u) << text.out;
        EXPECT_EQ(Trim(printed.totals[3].substr(0, 17)), "TOTAL");
        EXPECT_EQ(TotalAmount(printed.totals[3]), screen.total);
        EXPECT_NE(printed.pages[0][1].find(screen.name), std::string::npos)
            << printed.pages[0][1] << " / " << screen.name;

        // The states' counts and totals add up to the grand ones.
        long long count = 0, sum = 0;
        for (int line : {1, 2}) {
            count += TotalCount(printed.totals[line]);
            sum += Hundredths(TotalAmount(printed.totals[line]));
        }
        EXPECT_EQ(Hundredths(screen.total), sum);
        EXPECT_EQ(TotalCount(printed.totals[3]), count);
        EXPECT_EQ(printed.receipts.size(), static_cast<std::size_t>(count));
        if (c.listed != 0) {
            EXPECT_EQ(count, static_cast<long long>(c.listed));
        }

        // The spreadsheet rows: the same receipts, the same total, key order.
        const std::vector<std::string> rows = Lines(csv.out);
        ASSERT_FALSE(rows.empty());
        EXPECT_EQ(rows[0], "estate,name,unit,date,amount,state,state_text");
        ASSERT_EQ(rows.size() - 1, printed.receipts.size());
        long long csv_sum = 0;
        std::string previous;
        for (std::size_t i = 1; i < rows.size(); ++i) {
            const std::vector<std::string> f = CsvFields(rows[i]);
            ASSERT_EQ(f.size(), 7u) << rows[i];
            EXPECT_EQ(f[0], estate);
            EXPECT_EQ(f[1], screen.name);
            EXPECT_TRUE(f[5] == "P" || f[5] == "D") << rows[i];
            // The CSV amount uses a decimal point. llround after scaling keeps float error from
            // losing a cent: 0.29 * 100 comes out as 28.999999999999996, which rounds to 29.
            csv_sum += std::llround(std::stod(f[4]) * 100);
            char key[32];
            // The sort key is the unit zero-padded to four digits, then the date text, so unit 2
            // on 2024-01-05 gives "0002 2024-01-05". String comparison then orders by unit, then
            // by date.
            std::snprintf(key, sizeof key, "%04d %s", std::stoi(f[2]), f[3].c_str());
            EXPECT_LE(previous, key) << rows[i];
            previous = key;
        }
        EXPECT_EQ(csv_sum, sum);
    }
}

TEST_F(ReportTest, PagesFitAPrintedSheet) {
    const RunResult run = RunTool({"report", root_, "3"});
    ASSERT_EQ(run.exit_code, 0) << run.err;
    const Printed printed = ReadPrinted(run.out);
    ASSERT_GE(printed.pages.size(), 16u);  // 900 receipts, 55 a page
    for (std::size_t p = 0; p < printed.pages.size(); ++p) {
        const std::vector<std::string>& page = printed.pages[p];
        SCOPED_TRACE("page " + std::to_string(p + 1));
        ASSERT_GE(page.size(), 6u);
        EXPECT_LE(page.size(), 60u);
        // Columns, not size(): a line with accented letters would otherwise count more than 80.
        for (const std::string& line : page) EXPECT_LE(Columns(line), 80u) << line;
        // Every page repeats the title, its number, the estate and the
        // column heading.
        EXPECT_EQ(page[0].rfind("REBUTS PENDENTS I TORNATS", 0), 0u) << page[0];
        // The page number is the last word of the title line, counted from 1.
        EXPECT_EQ(Trim(page[0].substr(page[0].rfind(' '))), std::to_string(p + 1)) << page[0];
        EXPECT_EQ(page[1], printed.pages[0][1]);
        EXPECT_EQ(page[3], " DEP  D.EXPED.       IMPORT  ESTAT");
        EXPECT_EQ(page[4], " ---  ---------- ----------  ---------");
    }
    // A receipt line is one half of the screen's line, after a column for
    // the unit's thousands: unit, date, amount, state.
    const std::string& first = printed.receipts.front();
    EXPECT_EQ(first.substr(0, 4), " 001");
    // Index 29 must be the first non-blank character from 29 on, and its first letter, P or T,
    // starts the state word.
    EXPECT_EQ(first.find_first_not_of(' ', 29), 29u) << first;
    EXPECT_EQ(first.substr(29, 7).find_first_of("PT"), 0u) << first;
    EXPECT_EQ(printed.receipts.size(), 900u);
}

TEST_F(ReportTest, StatesChooseTheReceipts) {
    const Printed all = ReadPrinted(RunTool({"report", root_, "1"}).out);
    struct Case {
        const char* states;
        const char* word;  // in every receipt line
        std::size_t state_lines;
    };
    // "d" in lower case is accepted. "DP" lists both states, hence two state lines, and its empty
    // word matches every line.
    const Case cases[] = {{"P", "PENDENT", 1}, {"d", "TORNAT", 1}, {"DP", "", 2}};
    std::size_t listed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.states);
        const RunResult run = RunTool({"report", root_, "1", "--states", c.states});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const Printed printed = ReadPrinted(run.out);
        for (const std::string& line : printed.receipts)
            EXPECT_NE(line.find(c.word, 29), std::string::npos) << line;
        EXPECT_EQ(printed.totals.size(), 2 + c.state_lines);
        // Only the single-state runs are summed: pending plus returned receipts must make up the
        // unfiltered listing of estate 1.
        if (c.state_lines == 1) listed += printed.receipts.size();
    }
    EXPECT_EQ(listed, all.receipts.size());
}

TEST_F(ReportTest, SpeaksTheSessionLanguage) {
    struct Case {
        const char* language;
        const char* title;
        const char* page_word;
        const char* heading;
        const char* labels;
    };
    // The language code is accepted in lower case too, as "oci" shows. Each case checks the
    // title's start, the page word, the column heading and the totals' label line.
    const Case cases[] = {
        {"CAT", "REBUTS PENDENTS I TORNATS", "PÀGINA", " DEP  D.EXPED.       IMPORT  ESTAT",
         " ESTAT             REBUTS          IMPORT"},
        {"SPA", "RECIBOS PENDIENTES Y DEVUELTOS", "PÁGINA", " DEP  F.EXPED.      IMPORTE  ESTADO",
         " ESTADO           RECIBOS         IMPORTE"},
        {"GLG", "RECIBOS PENDENTES E DEVOLTOS", "PÁXINA", " DEP  D.EXPED.      IMPORTE  ESTADO",
         " ESTADO           RECIBOS         IMPORTE"},
        {"oci", "RECEBUTS PENDENTS E TORNATS", "PAGINA", " DEP  D.EXPED.       IMPÒRT  ESTAT",
         " ESTAT           RECEBUTS          IMPÒRT"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        const RunResult run = RunTool({"report", root_, "2", "--language", c.language});
        ASSERT_EQ(run.exit_code, 0) << run.err;
        const Printed printed = ReadPrinted(run.out);
        // Estate 2's 39 receipts fit on one page.
        ASSERT_EQ(printed.pages.size(), 1u);
        const std::vector<std::string>& page = printed.pages[0];
        EXPECT_EQ(page[0].rfind(c.title, 0), 0u) << page[0];
        EXPECT_NE(page[0].find(c.page_word), std::string::npos) << page[0];
        EXPECT_EQ(page[3], c.heading);
        EXPECT_EQ(printed.totals[0], c.labels);
    }
}

TEST_F(ReportTest, RefusesWhatItCannotReport) {
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
        const char* message;  // on standard error
    };
    // A root that is never created, for the cannot-open case.
    const std::string missing = *scratch_ / "NONE";
    // Exit code 1 is for a well-formed request that fails. Exit code 2 with a usage message is for
    // bad arguments: no estate, a five-digit estate, non-digits, an unknown or empty state list,
    // an unknown format or language, or --format with no value.
    const Case cases[] = {
        {{"report", root_, "999"}, 1, "no estate 999"},
        {{"report", missing, "1"}, 1, "cannot open"},
        {{"report", root_}, 2, "usage"},
        {{"report", root_, "12345"}, 2, "usage"},
        {{"report", root_, "1a"}, 2, "usage"},
        {{"report", root_, "1", "--states", "PX"}, 2, "usage"},
        {{"report", root_, "1", "--states", ""}, 2, "usage"},
        {{"report", root_, "1", "--format", "pdf"}, 2, "usage"},
        {{"report", root_, "1", "--language", "FRA"}, 2, "usage"},
        {{"report", root_, "1", "--format"}, 2, "usage"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunTool(c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.arguments.back();
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // No refusal prints anything on standard output.
        EXPECT_TRUE(run.out.empty()) << c.arguments.back();
    }
}

}  // namespace
