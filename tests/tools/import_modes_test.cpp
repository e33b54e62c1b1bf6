// `import --mode`: replace (the default) makes the table hold exactly the
// file's records; merge updates the records whose key is in the file and
// adds the others; append adds and refuses a key the table holds. Every
// mode is all or nothing.
#include <gtest/gtest.h>

#include "tool_runner.h"

using namespace tool_test;

namespace {

const char kReceiptsHeader[] = "estate,unit,date,series,amount,state\n";

// Prepends the header so each case lists only its rows; the successful cases compare the export
// with this text, so the header has to match the one the export writes.
std::string Receipts(const std::string& rows) {
    return kReceiptsHeader + rows;
}

// The owners 1 .. count named "O<code>", with the changes given after them
// in key order.
std::string Owners(int count, const std::vector<std::pair<int, std::string>>& changes = {}) {
    std::string csv = "code,name\n";
    for (int code = 1; code <= count; ++code) {
        std::string name = "O" + std::to_string(code);
        // A change whose code lies in 1 .. count renames that line where it stands, so the lines
        // stay in key order.
        for (const auto& [changed, changed_name] : changes) {
            if (changed == code) name = changed_name;
        }
        csv += std::to_string(code) + "," + name + "\n";
    }
    // Changes past count are appended in the order given, so callers list them ascending:
    // Owners(3, {{2, "Bb"}, {4, "D"}}) gives 1,O1 then 2,Bb then 3,O3 then 4,D, the order the
    // export writes.
    for (const auto& [changed, changed_name] : changes) {
        if (changed > count) csv += std::to_string(changed) + "," + changed_name + "\n";
    }
    return csv;
}

class ImportModes : public testing::Test {
  protected:
    // Every test starts from a fresh installation at root_; ASSERT ends the test at once when init
    // fails.
    void SetUp() override { ASSERT_EQ(RunTool({"init", root_}).exit_code, 0); }

    RunResult Import(const std::string& table, const std::string& csv,
                     const std::vector<std::string>& options = {}) {
        // The file is named after the table, so the seeding import and the case's own import of
        // the same table write the same path one after the other.
        const std::string path = dir_ / (table + ".csv");
        WriteFile(path, csv);
        std::vector<std::string> arguments = {"import", root_, table, path};
        // Options such as --mode come after the file path, last on the command line.
        arguments.insert(arguments.end(), options.begin(), options.end());
        return RunTool(arguments);
    }
    // Only standard output is returned; a failed export shows up as a mismatch with the expected
    // text, not as an exit code.
    std::string Export(const std::string& table) { return RunTool({"export", root_, table}).out; }

    ScratchDir dir_;
    // Declared after dir_, so dir_ is already built when root_ is initialised from it.
    const std::string root_ = dir_ / "G";
};

TEST_F(ImportModes, EachModeTreatsTheRecordsThereAsItSays) {
    // Two receipts share a key: the file's first record of a key pairs with
    // the table's first one.
    const std::string old_receipts = Receipts(
        "1,1,2024-01-01,1,1.00,P\n"
        "1,1,2024-01-01,1,2.00,P\n"
        "1,2,2024-01-01,1,3.00,P\n"
        "3,1,2024-01-01,1,4.00,P\n");
    // Against old_receipts: the first 1,1 record changes, 2,1 and 4,1 are new keys, 3,1 is
    // unchanged and 1,2 is absent, so replace drops 1,2 while merge keeps it.
    const std::string new_receipts = Receipts(
        "1,1,2024-01-01,1,1.50,D\n"
        "2,1,2024-01-01,1,6.00,P\n"
        "3,1,2024-01-01,1,4.00,P\n"
        "4,1,2024-01-01,1,7.00,P\n");
    struct Case {
        const char* what;
        const char* table;
        std::string old_csv;
        std::vector<std::string> options;
        std::string csv;
        // 0 for success, 1 for a refused import, 2 for wrong use.
        int exit_code;
        std::string result;  // the export afterwards, or part of the error
    };
    const Case cases[] = {
        {"no mode replaces the table", "receipts", old_receipts, {}, new_receipts, 0, new_receipts},
        {"replace", "receipts", old_receipts, {"--mode", "replace"}, new_receipts, 0, new_receipts},
        {"merge updates the first of a key, adds and keeps the rest",
         "receipts",
         old_receipts,
         {"--mode", "merge"},
         new_receipts,
         0,
         Receipts("1,1,2024-01-01,1,1.50,D\n"
                  "1,1,2024-01-01,1,2.00,P\n"
                  "1,2,2024-01-01,1,3.00,P\n"
                  "2,1,2024-01-01,1,6.00,P\n"
                  "3,1,2024-01-01,1,4.00,P\n"
                  "4,1,2024-01-01,1,7.00,P\n")},
        {"merge of rows out of key order",
         "owners",
         Owners(3),
         {"--mode", "merge"},
         "code,name\n4,D\n2,Bb\n",
         0,
         Owners(3, {{2, "Bb"}, {4, "D"}})},
        {"merge into a long table writes only what the file holds",
         "owners",
         Owners(300),
         {"--mode", "merge"},
         "code,name\n5,X\n250,Y\n301,Z\n",
         0,
         Owners(300, {{5, "X"}, {250, "Y"}, {301, "Z"}})},
        {"append adds new keys, twice the same where the key allows it",
         "receipts",
         old_receipts,
         {"--mode", "append"},
         Receipts("4,1,2024-01-01,1,7.00,P\n"
                  "2,1,2024-01-01,1,6.00,P\n"
                  "4,1,2024-01-01,1,8.00,D\n"),
         0,
         Receipts("1,1,2024-01-01,1,1.00,P\n"
                  "1,1,2024-01-01,1,2.00,P\n"
                  "1,2,2024-01-01,1,3.00,P\n"
                  "2,1,2024-01-01,1,6.00,P\n"
                  "3,1,2024-01-01,1,4.00,P\n"
                  "4,1,2024-01-01,1,7.00,P\n"
                  "4,1,2024-01-01,1,8.00,D\n")},
        {"append refuses a key in the table",
         "receipts",
         old_receipts,
         {"--mode", "append"},
         Receipts("2,1,2024-01-01,1,6.00,P\n"
                  "1,2,2024-01-01,1,9.00,P\n"),
         1,
         "line 3: estate 1, unit 2, date 2024-01-01, series 1 is in the table already: --mode "
         "append adds only new keys"},
        {"append refuses an owner code in the table",
         "owners",
         Owners(3),
         {"--mode", "append"},
         "code,name\n4,D\n2,X\n",
         1,
         "line 3: code 2 is in the table already"},
        {"merge refuses a key twice where the key does not allow it",
         "owners",
         Owners(3),
         {"--mode", "merge"},
         "code,name\n2,X\n2,Y\n",
         1,
         "line 3: duplicate key"},
        {"an unknown mode",
         "owners",
         Owners(3),
         {"--mode", "update"},
         "code,name\n4,D\n",
         2,
         "--mode is replace, merge or append"},
    };
    // Each case first seeds its table with a plain import, which replaces whatever an earlier case
    // left, so the cases do not depend on one another.
    for (const Case& c : cases) {
        ASSERT_EQ(Import(c.table, c.old_csv).exit_code, 0) << c.what;
        const RunResult run = Import(c.table, c.csv, c.options);
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
        if (c.exit_code == 0) {
            EXPECT_EQ(Export(c.table), c.result) << c.what;
        } else {
            // A refusal is matched by a part of standard error, so the cases need not spell the
            // whole message.
            EXPECT_NE(run.err.find(c.result), std::string::npos) << c.what << ": " << run.err;
            // The seeded records must still be exported unchanged: a refused import writes none of
            // the file, not even the lines before the bad one.
            EXPECT_EQ(Export(c.table), c.old_csv) << c.what << ": nothing was written";
        }
    }
}

}  // namespace
