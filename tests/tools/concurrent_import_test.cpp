// An import beside the programs that use the table: terminals paging
// through the receipts go on while it writes and commits, each page showing
// the receipts of before the import or those of after it; another writer
// makes the import fail without writing anything.
#include <gtest/gtest.h>

#include <cstdio>

#include "recman/helper_process.h"
#include "tool_runner.h"

using namespace tool_test;

namespace {

constexpr int kEstates = 30;
constexpr int kReceiptsPerEstate = 100;

// The receipts of every estate; the cents of every amount name the version.
std::string Receipts(int version) {
    std::string csv = "estate,unit,date,series,amount,state\n";
    char row[96];
    for (int e = 1; e <= kEstates; ++e) {
        for (int r = 0; r < kReceiptsPerEstate; ++r) {
            std::snprintf(row, sizeof row, "%d,%d,2024-%02d-01,1,%d.%02d,P\n", e, 1 + r / 12,
                          1 + r % 12, 10 + r, version);
            csv += row;
        }
    }
    return csv;
}

// The table reader program running beside the test on the data file,
// ended however the test ends.
struct RunningReader {
    RunningReader(const std::string& data_file, const std::vector<std::string>& action) {
        std::vector<std::string> arguments = {data_file};
        arguments.insert(arguments.end(), action.begin(), action.end());
        holder = recman_test::SpawnProgram(TOOLS_TABLE_READER, arguments, true);
    }
    ~RunningReader() { recman_test::Finish(holder); }
    recman_test::Holder holder;
};

class ConcurrentImport : public testing::Test {
  protected:
    void SetUp() override {
        ASSERT_EQ(RunTool({"init", root_}).exit_code, 0);
        for (int version : {1, 2}) {
            WriteFile(Csv(version), Receipts(version));
        }
        ASSERT_EQ(Import(1).exit_code, 0);
    }
    std::string Csv(int version) const {
        return dir_ / ("receipts" + std::to_string(version) + ".csv");
    }
    RunResult Import(int version) { return RunTool({"import", root_, "receipts", Csv(version)}); }

    ScratchDir dir_;
    const std::string root_ = dir_ / "G";
    const std::string data_file_ = root_ + "/DADES/CobramV.dat";
};

TEST_F(ConcurrentImport, PagesReadMeanwhileShowTheOldReceiptsOrTheNewNeverBoth) {
    RunningReader reader(data_file_, {"pages", std::to_string(kEstates)});
    ASSERT_EQ(reader.holder.status, 0);
    // Every import changes every amount, and commits while the reader is
    // somewhere in a page.
    for (int round = 0; round < 4; ++round) {
        for (int version : {2, 1}) {
            const RunResult run = Import(version);
            EXPECT_EQ(run.exit_code, 0) << "version " << version << ": " << run.err;
        }
    }
    ASSERT_EQ(Import(2).exit_code, 0);
    long pages = -1, torn = -1, errors = -1;
    char versions[32] = {};
    int last = -1;
    std::string summary;
    recman_test::Finish(reader.holder, &summary);
    ASSERT_EQ(std::sscanf(summary.c_str(), "pages %ld torn %ld errors %ld versions %31s last %d",
                          &pages, &torn, &errors, versions, &last),
              5)
        << summary;
    EXPECT_GT(pages, 0) << summary;
    EXPECT_EQ(torn, 0) << summary;
    EXPECT_EQ(errors, 0) << summary;
    EXPECT_STREQ(versions, "1,2") << "the reader saw both versions: " << summary;
    EXPECT_EQ(last, 2) << "pages started after the import show the new receipts: " << summary;
}

TEST_F(ConcurrentImport, AnotherWriterMakesItFailAndNothingIsWritten) {
    const std::string before = RunTool({"export", root_, "receipts"}).out;
    {
        RunningReader writer(data_file_, {"write"});
        ASSERT_EQ(writer.holder.status, 0);
        for (const char* mode : {"replace", "merge", "append"}) {
            const RunResult run =
                RunTool({"import", root_, "receipts", Csv(2), "--mode", std::string(mode)});
            EXPECT_EQ(run.exit_code, 1) << mode;
            EXPECT_NE(run.err.find("another program is writing to receipts"), std::string::npos)
                << mode << ": " << run.err;
            EXPECT_NE(run.err.find("nothing was written"), std::string::npos) << run.err;
        }
        EXPECT_EQ(RunTool({"export", root_, "receipts"}).out, before);
    }
    const RunResult after = Import(2);
    EXPECT_EQ(after.exit_code, 0) << "once the other writer is gone: " << after.err;
}

}  // namespace
