// An import is all or nothing: a bad row anywhere in the file is reported
// with its line and column, and the data file keeps every byte it had.
#include <gtest/gtest.h>

#include <filesystem>
#include <map>

#include "tool_runner.h"

using namespace tool_test;

namespace {

namespace fs = std::filesystem;

// The header the receipts import expects; the cases build their CSV on it through h.
const char kReceiptsHeader[] = "estate,unit,date,series,amount,state\n";
const char kGoodReceipt[] = "1,1,2024-01-01,1,1.00,P\n";

// Every file of the data directory with its bytes.
std::map<std::string, std::string> DataFiles(const std::string& root) {
    std::map<std::string, std::string> files;
    // Keyed by file name, so comparing two maps catches a file added, a file removed, or any byte
    // changed.
    for (const auto& entry : fs::directory_iterator(root + "/DADES")) {
        files[entry.path().filename().string()] = ReadFile(entry.path().string());
    }
    return files;
}

// Each test starts from a root made by init and filled by two good imports, so a failing import
// has existing rows it must leave alone.
class BadImport : public testing::Test {
  protected:
    void SetUp() override {
        // ASSERT stops the test when the fixture cannot be built, so bad imports are never checked
        // against a broken root.
        ASSERT_EQ(RunTool({"init", root_}).exit_code, 0);
        WriteFile(dir_ / "owners.csv", "code,name\n1,Puig\n2,Soler\n");
        WriteFile(
            dir_ / "receipts.csv",
            std::string(kReceiptsHeader) + "1,1,2023-05-01,1,10.00,P\n2,1,2023-05-01,1,-3.10,D\n");
        ASSERT_EQ(RunTool({"import", root_, "owners", dir_ / "owners.csv"}).exit_code, 0);
        ASSERT_EQ(RunTool({"import", root_, "receipts", dir_ / "receipts.csv"}).exit_code, 0);
    }

    // Declared before root_, which is built from its path during construction; the directory and
    // everything in it goes when the fixture does.
    ScratchDir dir_;
    const std::string root_ = dir_ / "G";
};

TEST_F(BadImport, IsReportedWithLineAndColumnAndWritesNothing) {
    const std::string good_rows = [] {
        std::string rows;
        for (int i = 0; i < 500; ++i) rows += kGoodReceipt;
        return rows;
    }();
    const std::string h = kReceiptsHeader;
    struct Case {
        const char* what;
        const char* table;
        std::string csv;
        // Matched as a substring of stderr, so a case may give only the position or the full
        // wording.
        const char* message;  // part of the error
    };
    const Case cases[] = {
        {"a column too many", "receipts", h + kGoodReceipt + "1,1,2024-01-01,1,1.00,P,X\n",
         "line 3, column 7: 7 columns, 6 expected"},
        {"a column missing", "receipts", h + "1,1,2024-01-01,1,1.00\n",
         "line 2, column 6: 5 columns, 6 expected"},
        {"a code with a letter", "receipts", h + "1a,1,2024-01-01,1,1.00,P\n", "line 2, column 1"},
        {"a code of 5 digits", "owners", "code,name\n10000,Puig\n", "line 2, column 1"},
        {"an estate code of 4 digits", "receipts", h + "1000,1,2024-01-01,1,1.00,P\n",
         "line 2, column 1 (estate): code 1000 is out of range: estate and unit codes go from 1 "
         "to 999"},
        {"a unit code of 4 digits", "receipts", h + kGoodReceipt + "1,1005,2024-01-01,1,1.00,P\n",
         "line 3, column 2 (unit): code 1005 is out of range"},
        {"estate code 0", "receipts", h + "0,1,2024-01-01,1,1.00,P\n",
         "line 2, column 1 (estate): code 0 is out of range"},
        {"an estate of 4 digits in the estates", "estates",
         "code,owner,name,name_choice\n1000,1,Nova,\n", "line 2, column 1 (code): code 1000"},
        {"a unit of 4 digits in the units", "units", "estate,unit,name\n1,1000,Baixos\n",
         "line 2, column 2 (unit): code 1000"},
        {"a negative code", "owners", "code,name\n-1,Puig\n", "line 2, column 1"},
        {"an empty code", "receipts", h + "1,,2024-01-01,1,1.00,P\n", "line 2, column 2"},
        {"a series of 3 digits", "receipts", h + "1,1,2024-01-01,100,1.00,P\n", "line 2, column 4"},
        {"an amount with 3 decimals", "receipts", h + "1,1,2024-01-01,1,1.005,P\n",
         "line 2, column 5"},
        {"an amount with a decimal comma", "receipts", h + "1,1,2024-01-01,1,\"1,50\",P\n",
         "line 2, column 5"},
        {"an amount beyond 32 bits", "receipts", h + "1,1,2024-01-01,1,21474836.48,P\n",
         "line 2, column 5 (amount): the amount is out of range: amounts go from -21474836.48 to "
         "21474836.47"},
        {"an amount of 11 digits", "receipts", h + "1,1,2024-01-01,1,-12345678901,P\n",
         "line 2, column 5 (amount): the amount is out of range"},
        {"an amount with a plus sign", "receipts", h + "1,1,2024-01-01,1,+1.00,P\n",
         "line 2, column 5"},
        {"an empty amount", "receipts", h + "1,1,2024-01-01,1,,P\n", "line 2, column 5"},
        {"30 February", "receipts", h + good_rows + "1,1,2024-02-30,1,1.00,P\n",
         "line 502, column 3 (date): day 30 is out of range for 2024-02, which has 29 days"},
        {"29 February of a common year", "receipts", h + "1,1,2023-02-29,1,1.00,P\n",
         "line 2, column 3 (date): day 29 is out of range for 2023-02, which has 28 days"},
        {"31 April", "receipts", h + "1,1,2024-04-31,1,1.00,P\n",
         "line 2, column 3 (date): day 31 is out of range for 2024-04, which has 30 days"},
        {"day 00", "receipts", h + "1,1,2024-04-00,1,1.00,P\n",
         "line 2, column 3 (date): day 00 is out of range"},
        {"month 13", "receipts", h + "1,1,2024-13-01,1,1.00,P\n",
         "line 2, column 3 (date): month 13 is out of range: months go from 01 to 12"},
        {"a day-first date", "receipts", h + "1,1,01/02/2024,1,1.00,P\n",
         "line 2, column 3 (date): a date is YYYY-MM-DD (2024-01-31), year first"},
        {"a name of 31 characters", "owners", "code,name\n3,1234567890123456789012345678901\n",
         "line 2, column 2"},
        {"31 characters with accents", "owners",
         "code,name\n3,\xC3\xA0" + std::string(30, 'a') + "\n", "line 2, column 2"},
        {"a state of 2 characters", "receipts", h + "1,1,2024-01-01,1,1.00,PD\n",
         "line 2, column 6"},
        {"a state in lower case", "receipts", h + "1,1,2024-01-01,1,1.00,p\n",
         "line 2, column 6 (state): state \"p\" is in lower case: a state is one upper-case "
         "letter; the enquiry lists P (pending) and D (returned)"},
        {"an empty state", "receipts", h + "1,1,2024-01-01,1,1.00,\n",
         "line 2, column 6 (state): a state is one upper-case letter (A to Z); the enquiry lists "
         "P (pending) and D (returned)"},
        {"a digit as state", "receipts", h + "1,1,2024-01-01,1,1.00,1\n",
         "line 2, column 6 (state): a state is one upper-case letter"},
        {"an accented capital as state", "receipts", h + "1,1,2024-01-01,1,1.00,\xC3\x80\n",
         "line 2, column 6 (state): a state is one upper-case letter"},
        {"an arrow", "owners", "code,name\n3,Puig \xE2\x86\x92 Soler\n", "line 2, column 2"},
        {"a Greek letter", "owners", "code,name\n3,\xCE\xA9\n", "line 2, column 2"},
        {"Latin-1 instead of UTF-8", "owners", "code,name\n3,Vil\xE0\n",
         "line 2, column 2 (name): the file is not UTF-8 (byte 4 of this field); save it as "
         "UTF-8"},
        {"Latin-1 in a receipt's state", "receipts", h + "1,1,2024-01-01,1,1.00,\xC0\n",
         "line 2, column 6 (state): the file is not UTF-8"},
        {"an overlong UTF-8 form", "owners", "code,name\n3,a\xC1\x81\n",
         "line 2, column 2 (name): the file is not UTF-8"},
        {"a tab", "owners", "code,name\n3,a\tb\n", "line 2, column 2"},
        {"a line break inside quotes", "owners", "code,name\n3,\"a\nb\"\n", "line 2, column 2"},
        {"an unclosed quote", "owners", "code,name\n3,Puig\n4,\"Soler\n", "line 3, column 2"},
        {"a duplicate code", "owners", "code,name\n3,Puig\n4,Serra\n3,Soler\n",
         "line 4: duplicate key"},
        {"a duplicate code separated by semicolons", "owners",
         "code;name\n3;Puig\n4;Serra\n3;Soler\n", "line 4: duplicate key"},
        {"an empty file", "owners", "", "line 1"},
        {"a header only", "owners", "code,name\n", "line 2: no records"},
        {"blank lines only after the header", "owners", "code,name\n\n\r\n", "no records"},
        {"a wrong header", "owners", "codi,nom\n3,Puig\n", "line 1: the header must be code,name"},
        {"a header in another order", "owners", "name,code\nPuig,3\n", "line 1"},
        {"a header as one quoted field", "owners", "\"code,name\"\n3,Puig\n", "line 1"},
    };
    // Taken once before the loop, so any case that wrote something would also make every later
    // case fail the comparison.
    const std::map<std::string, std::string> before = DataFiles(root_);
    // Used after all cases to check the rows through the program's own export, not only as bytes.
    const std::string owners = RunTool({"export", root_, "owners"}).out;
    const std::string receipts = RunTool({"export", root_, "receipts"}).out;
    for (const Case& c : cases) {
        // The same path is written over for each case, so every import reads only that case's
        // bytes.
        const std::string path = dir_ / "bad.csv";
        WriteFile(path, c.csv);
        // Every case alike must exit with code 1, print its message, print nothing was written,
        // and leave the files unchanged.
        const RunResult run = RunTool({"import", root_, c.table, path});
        EXPECT_EQ(run.exit_code, 1) << c.what;
        EXPECT_NE(run.err.find(c.message), std::string::npos) << c.what << ": " << run.err;
        EXPECT_NE(run.err.find("nothing was written"), std::string::npos)
            << c.what << ": " << run.err;
        // Compares whole maps, so rewriting a file with other bytes, or leaving any new file in
        // DADES, fails the case.
        EXPECT_TRUE(DataFiles(root_) == before) << c.what;
    }
    // After all cases, the rows still export exactly as they did before the first one.
    EXPECT_EQ(RunTool({"export", root_, "owners"}).out, owners);
    EXPECT_EQ(RunTool({"export", root_, "receipts"}).out, receipts);
}

// A missing input file must fail before anything in the root is touched.
TEST_F(BadImport, AFileThatCannotBeReadChangesNothing) {
    const std::map<std::string, std::string> before = DataFiles(root_);
    // no-such.csv is never created in dir_, so the read always fails.
    const RunResult run = RunTool({"import", root_, "owners", dir_ / "no-such.csv"});
    EXPECT_EQ(run.exit_code, 1);
    EXPECT_NE(run.err.find("cannot read"), std::string::npos) << run.err;
    EXPECT_TRUE(DataFiles(root_) == before);
}

}  // namespace
