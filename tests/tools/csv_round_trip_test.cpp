// Import then export of each table: texts with accents and the euro sign,
// negative and extreme amounts, dates and no date; rows given out of key
// order come back in key order, duplicates of a key in their given order;
// a second import replaces the table.
#include <gtest/gtest.h>

#include <cstring>

#include "data/record_layouts.h"
#include "recman/record_manager.h"
#include "tool_runner.h"

using namespace tool_test;

namespace {

class CsvRoundTrip : public testing::Test {
  protected:
    void SetUp() override { ASSERT_EQ(RunTool({"init", root_}).exit_code, 0); }

    RunResult Import(const std::string& table, const std::string& csv) {
        const std::string path = dir_ / (table + ".csv");
        WriteFile(path, csv);
        return RunTool({"import", root_, table, path});
    }
    std::string Export(const std::string& table) {
        const RunResult run = RunTool({"export", root_, table});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return run.out;
    }

    ScratchDir dir_;
    const std::string root_ = dir_ / "G";
};

TEST_F(CsvRoundTrip, EachTableComesBackAsItWentIn) {
    struct Case {
        const char* table;
        const char* csv;  // in key order, as export writes it
    };
    const Case cases[] = {
        {"owners",
         "code,name\n"
         "0,\n"
         "7,Núria Puig i Ferrer\n"
         "42,\"Cafè Ibáñez, S.L.\"\n"
         "815,Preu 5 € ÇÑçñ·ºª\n"
         "9999,\"  blanks before\"\n"},
        {"estates",
         "code,owner,name,name_choice\n"
         "1,7,\"C/ de l'Àngel, 12\",\n"
         "6,815,Pg. de Gràcia 1,P\n"
         "999,9999,123456789012345678901234567890,X\n"},
        {"units",
         "estate,unit,name\n"
         "1,1,1r 1a\n"
         "1,2,Àtic\n"
         "999,999,\"Local \"\"B\"\"\"\n"},
        {"receipts",
         "estate,unit,date,series,amount,state\n"
         "1,1,,0,0.00,C\n"
         "1,1,2024-02-29,1,-12.50,P\n"
         "1,1,2024-02-29,1,-0.01,D\n"
         "1,2,1999-12-31,99,21474836.47,C\n"
         "999,999,9999-12-31,5,-21474836.48,X\n"},
    };
    for (const Case& c : cases) {
        const RunResult import = Import(c.table, c.csv);
        ASSERT_EQ(import.exit_code, 0) << c.table << ": " << import.err;
        EXPECT_EQ(import.err.find('%'), std::string::npos)
            << "no progress bar when standard error is no terminal: " << import.err;
        EXPECT_EQ(Export(c.table), c.csv) << c.table;
        // The export imported again gives the same records.
        ASSERT_EQ(Import(c.table, Export(c.table)).exit_code, 0);
        EXPECT_EQ(Export(c.table), c.csv) << c.table;
    }
}

TEST_F(CsvRoundTrip, ValuesAreWrittenInTheirCanonicalForm) {
    // Amounts without decimals or with one, a text with trailing blanks and
    // codes with leading zeros read as the numbers they are.
    ASSERT_EQ(Import("receipts",
                     "estate,unit,date,series,amount,state\n"
                     "0012,07,2023-01-31,03,-5,P\r\n"
                     "12,7,2023-01-31,3,1234.5,D\r\n")
                  .exit_code,
              0);
    EXPECT_EQ(Export("receipts"),
              "estate,unit,date,series,amount,state\n"
              "12,7,2023-01-31,3,-5.00,P\n"
              "12,7,2023-01-31,3,1234.50,D\n");
    ASSERT_EQ(Import("owners", "code,name\n\n1,Puig   \n\n").exit_code, 0);
    EXPECT_EQ(Export("owners"), "code,name\n1,Puig\n");
}

// The first record of a data file, read through the record engine.
std::string FirstRecord(const std::string& path) {
    char block[128] = {};
    char owner[] = "LDKN";
    std::uint32_t length = 5;
    std::string key = path;
    if (RecordCall(kOpOpen, block, owner, length, key.data(), static_cast<std::uint8_t>(key.size()),
                   kOpenReadOnly) != kRmOk) {
        return "";
    }
    char data[kRmMaxRecordLength];
    char key_out[256];
    length = sizeof data;
    const std::int16_t status = RecordCall(kOpGetFirst, block, data, length, key_out, 255, 0);
    std::uint32_t none = 0;
    RecordCall(kOpClose, block, nullptr, none, nullptr, 0, 0);
    return status == kRmOk ? std::string(data, length) : "";
}

TEST_F(CsvRoundTrip, RecordsHoldTheLayoutTheProgramReads) {
    ASSERT_EQ(Import("receipts",
                     "estate,unit,date,series,amount,state\n"
                     "105,931,2024-02-29,7,-1234.56,D\n")
                  .exit_code,
              0);
    namespace r = layout::receipt;
    const std::string receipt = FirstRecord(root_ + "/DADES/CobramV.dat");
    ASSERT_EQ(receipt.size(), r::kSize);
    EXPECT_EQ(receipt.substr(r::kEstate, 2), "\x81\x85");        // 01 05
    EXPECT_EQ(receipt.substr(r::kUnit, 2), "\x89\x9F");          // 09 31
    EXPECT_EQ(receipt.substr(r::kDate, 4), "\x94\x98\x82\x9D");  // 20 24 02 29
    EXPECT_EQ(receipt.substr(r::kSeries, 1), "\x87");
    std::int32_t amount = 0;
    std::memcpy(&amount, receipt.data() + r::kAmount, 4);
    EXPECT_EQ(amount, -123456);
    EXPECT_EQ(receipt[r::kState], 'D');
    EXPECT_EQ(receipt.substr(r::kState + 1), std::string(r::kSize - r::kState - 1, ' '));

    ASSERT_EQ(Import("estates", "code,owner,name,name_choice\n12,3400,Plaça Nova,P\n").exit_code,
              0);
    namespace e = layout::estate;
    const std::string estate = FirstRecord(root_ + "/DADES/FinquesV.dat");
    ASSERT_EQ(estate.size(), e::kSize);
    EXPECT_EQ(estate.substr(e::kCode, 2), "\x80\x8C");
    EXPECT_EQ(estate.substr(e::kOwner, 2), "\xA2\x80");
    EXPECT_EQ(estate.substr(e::kName, e::kNameSize),
              "Pla\x87\x61 Nova" + std::string(e::kNameSize - 10, ' '));
    EXPECT_EQ(estate[e::kNameChoice], 'P');
}

TEST_F(CsvRoundTrip, RowsOutOfOrderComeBackInKeyOrderDuplicatesInTheirOrder) {
    ASSERT_EQ(Import("receipts",
                     "estate,unit,date,series,amount,state\n"
                     "2,1,2024-01-01,1,1.00,P\n"
                     "1,1,2024-03-01,1,2.00,P\n"
                     "1,1,2024-01-01,1,3.00,P\n"
                     "2,1,2024-01-01,1,4.00,D\n"
                     "1,1,2024-01-01,1,5.00,D\n")
                  .exit_code,
              0);
    const std::string expected =
        "estate,unit,date,series,amount,state\n"
        "1,1,2024-01-01,1,3.00,P\n"
        "1,1,2024-01-01,1,5.00,D\n"
        "1,1,2024-03-01,1,2.00,P\n"
        "2,1,2024-01-01,1,1.00,P\n"
        "2,1,2024-01-01,1,4.00,D\n";
    EXPECT_EQ(Export("receipts"), expected);
    // Estates sort by code, their names by an order blind to accents.
    ASSERT_EQ(Import("estates",
                     "code,owner,name,name_choice\n"
                     "30,1,Zurbano,\n"
                     "4,1,Àvila,P\n")
                  .exit_code,
              0);
    EXPECT_EQ(Export("estates"), "code,owner,name,name_choice\n4,1,Àvila,P\n30,1,Zurbano,\n");
}

TEST_F(CsvRoundTrip, ASpreadsheetsSemicolonFileReadsAsTheCommaOne) {
    // As spreadsheets save CSV where "," is the decimal point: ";" between
    // fields, decimal commas, often a byte order mark and CR LF line ends.
    struct Case {
        const char* table;
        const char* semicolons;
        const char* commas;  // the export afterwards
    };
    const Case cases[] = {
        {"receipts",
         "\xEF\xBB\xBF"
         "estate;unit;date;series;amount;state\r\n"
         "1;1;2024-01-31;1;1234,50;P\r\n"
         "1;2;2024-01-31;1;-3.10;D\r\n"
         "2;1;2024-02-29;2;7;P\r\n",
         "estate,unit,date,series,amount,state\n"
         "1,1,2024-01-31,1,1234.50,P\n"
         "1,2,2024-01-31,1,-3.10,D\n"
         "2,1,2024-02-29,2,7.00,P\n"},
        {"owners",
         "code;name\n"
         "1;Puig, Jordi\n"
         "2;\"Soler; Maria\"\n",
         "code,name\n"
         "1,\"Puig, Jordi\"\n"
         "2,Soler; Maria\n"},
    };
    for (const Case& c : cases) {
        const RunResult import = Import(c.table, c.semicolons);
        ASSERT_EQ(import.exit_code, 0) << c.table << ": " << import.err;
        EXPECT_EQ(Export(c.table), c.commas) << c.table;
    }
    // A decimal comma in a file separated by "," is two fields.
    const RunResult comma = Import("receipts",
                                   "estate,unit,date,series,amount,state\n"
                                   "1,1,2024-01-31,1,1234,50,P\n");
    EXPECT_EQ(comma.exit_code, 1);
    EXPECT_NE(comma.err.find("line 2, column 7: 7 columns, 6 expected"), std::string::npos)
        << comma.err;
}

TEST_F(CsvRoundTrip, AnotherImportReplacesTheTable) {
    // Records kept, changed beside the same key, added, dropped, and more
    // or fewer duplicates of one key.
    const std::string first =
        "estate,unit,date,series,amount,state\n"
        "1,1,2024-01-01,1,1.00,P\n"
        "1,1,2024-01-01,1,2.00,P\n"
        "1,2,2024-01-01,1,3.00,P\n"
        "3,1,2024-01-01,1,4.00,P\n"
        "5,1,2024-01-01,1,5.00,P\n";
    const std::string second =
        "estate,unit,date,series,amount,state\n"
        "1,1,2023-12-01,1,9.00,D\n"
        "1,1,2024-01-01,1,1.00,P\n"
        "1,1,2024-01-01,1,2.50,D\n"
        "1,1,2024-01-01,1,2.75,D\n"
        "2,1,2024-01-01,1,6.00,P\n"
        "5,1,2024-01-01,1,5.00,P\n"
        "6,1,2024-01-01,1,7.00,P\n";
    ASSERT_EQ(Import("receipts", first).exit_code, 0);
    ASSERT_EQ(Import("receipts", second).exit_code, 0);
    EXPECT_EQ(Export("receipts"), second);
    ASSERT_EQ(Import("receipts", first).exit_code, 0);
    EXPECT_EQ(Export("receipts"), first);
    // Owners have one record a code: a code moving between records is no
    // duplicate.
    ASSERT_EQ(Import("owners", "code,name\n1,A\n2,B\n").exit_code, 0);
    ASSERT_EQ(Import("owners", "code,name\n2,A\n3,B\n").exit_code, 0);
    EXPECT_EQ(Export("owners"), "code,name\n2,A\n3,B\n");
    const RunResult stat = RunTool({"stat", root_, "owners"});
    EXPECT_NE(stat.out.find("\nrecords 2\n"), std::string::npos) << stat.out;
}

}  // namespace
