// What an import accepts but the enquiry would not show as meant is
// reported as a warning with its lines, and imported all the same: receipts
// of an estate that is not in the estates table, estates whose owner is not
// in the owners table, receipts in states the enquiry does not list.
#include <gtest/gtest.h>

#include "tool_runner.h"

using namespace tool_test;

namespace {

// Every warning line starts with this prefix; the expected standard error of each case is built
// from it.
const char kWarning[] = "ludraken-data: warning: ";

// count receipts of one estate, units 1 .. count, all with the same date, series and amount;
// ReceiptRows(9, 7) gives units 1 to 7 of estate 9, seven different keys.
std::string ReceiptRows(int estate, int count, char state = 'P') {
    std::string rows;
    for (int i = 0; i < count; ++i) {
        rows += std::to_string(estate) + "," + std::to_string(1 + i) + ",2024-01-01,1,1.00," +
                state + "\n";
    }
    return rows;
}

// One installation takes every case in turn; each import must succeed however many warnings it
// prints.
TEST(ImportWarnings, AreReportedWithTheirLinesAndTheRecordsImported) {
    ScratchDir dir;
    const std::string root = dir / "G";
    ASSERT_EQ(RunTool({"init", root}).exit_code, 0);
    const std::string w = kWarning;
    const std::string receipts = "estate,unit,date,series,amount,state\n";
    std::string twelve_missing;
    for (int estate = 10; estate < 22; ++estate) twelve_missing += ReceiptRows(estate, 1);
    struct Case {
        const char* what;
        const char* table;
        std::string csv;
        std::string warnings;  // standard error, whole
    };
    // The owners 1 and 2 and the estates 1 and 2 are in their tables when
    // the receipts come.
    const Case cases[] = {
        {"owners first: nothing to say", "owners", "code,name\n1,Puig\n2,Soler\n", ""},
        {"estates of an owner not loaded", "estates",
         "code,owner,name,name_choice\n1,1,Nova,\n2,2,Vella,P\n3,7,Alta,\n4,7,Baixa,P\n",
         w + "line 4: owner 7 is not in the owners table (2 estates, lines 4 and 5); an estate "
             "whose name_choice is P shows a blank name until the owner is imported\n"},
        {"a name choice in lower case", "estates",
         "code,owner,name,name_choice\n1,1,Nova,\n2,2,Vella,p\n",
         w + "line 3: name_choice \"p\" is not \"P\": only \"P\" shows the owner's name (line "
             "3)\n"},
        {"estates whose owners are there", "estates",
         "code,owner,name,name_choice\n1,1,Nova,\n2,2,Vella,P\n", ""},
        {"receipts of estates not loaded", "receipts",
         receipts + ReceiptRows(1, 1) + ReceiptRows(9, 7) + ReceiptRows(5, 1),
         w +
             "line 3: estate 9 is not in the estates table (7 receipts, lines 3, 4, 5, 6, 7 "
             "and 2 more); the enquiry shows its receipts once the estate is imported\n" +
             w +
             "line 10: estate 5 is not in the estates table (1 receipt, line 10); the enquiry "
             "shows its receipts once the estate is imported\n"},
        {"many estates not loaded", "receipts", receipts + twelve_missing,
         [&] {
             std::string expected;
             for (int estate = 10; estate < 20; ++estate) {
                 expected += w + "line " + std::to_string(estate - 8) + ": estate " +
                             std::to_string(estate) + " is not in the estates table (1 receipt, " +
                             "line " + std::to_string(estate - 8) +
                             "); the enquiry shows its receipts once the estate is imported\n";
             }
             return expected + w + "and 2 more estates that are not in the estates table\n";
         }()},
        {"receipts in states the enquiry does not list", "receipts",
         receipts + ReceiptRows(1, 2, 'C') + ReceiptRows(2, 1, 'P') + ReceiptRows(2, 1, 'X'),
         w + "3 receipts are in a state other than P and D: the enquiry lists P (pending) and D "
             "(returned) only\n"},
    };
    // Each import replaces its table, so the receipts cases see what the last estates case left;
    // reordering the cases changes the expected warnings.
    for (const Case& c : cases) {
        const std::string path = dir / "in.csv";
        WriteFile(path, c.csv);
        const RunResult run = RunTool({"import", root, c.table, path});
        EXPECT_EQ(run.exit_code, 0) << c.what << ": " << run.err;
        // Standard error is compared whole, so an extra warning or a changed word fails the case.
        EXPECT_EQ(run.err, c.warnings) << c.what;
        // Only sizes are compared: the export writes records in key order, estate 5 before estate
        // 9 here, so the bytes differ from the file while the length still shows every record came
        // through.
        EXPECT_EQ(RunTool({"export", root, c.table}).out.size(), c.csv.size())
            << c.what << ": the records are imported all the same";
    }
}

}  // namespace
