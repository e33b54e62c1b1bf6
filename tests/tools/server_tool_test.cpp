// ludraken-data on an installation whose Vesk.ini names a data server: init,
// import, export and stat there, and migrate moving the data files onto it.
// The tests that need a server skip without the test server
// (LUDRAKEN_TEST_DATABASE, set by scripts/pg-cluster.sh).
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>

#include "recman/server_sql.h"
#include "tool_runner.h"

using namespace tool_test;

namespace {

namespace fs = std::filesystem;

const char* const kTables[] = {"owners", "estates", "units", "receipts"};

class ServerTool : public testing::Test {
  protected:
    void SetUp() override {
        server_ = recman_test::TestServer();
        static int count = 0;
        schema_ = "tool_test_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    }
    void TearDown() override {
        if (!server_.empty()) {
            recman_test::ServerSql(server_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        }
    }
    // Names the data server in the installation's Vesk.ini.
    void PointAt(const std::string& server) {
        fs::create_directories(root_);
        WriteFile(root_ + "/Vesk.ini", ReadFile(root_ + "/Vesk.ini") + "[Dades]\r\nServidor=" +
                                           server + "\r\nEsquema=" + schema_ + "\r\n");
    }
    std::string Export(const std::string& table) {
        const RunResult run = RunTool({"export", root_, table});
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return run.out;
    }

    std::string server_, schema_;
    ScratchDir dir_;
    const std::string root_ = dir_ / "G";
};

TEST_F(ServerTool, InitImportExportAndStatWorkOnTheServer) {
    if (server_.empty()) GTEST_SKIP() << "no test server: run under scripts/pg-cluster.sh";
    PointAt(server_);
    const RunResult init = RunTool({"init", root_});
    ASSERT_EQ(init.exit_code, 0) << init.err;
    EXPECT_TRUE(fs::exists(root_ + "/ddf/CobramV.xdf")) << "the dictionaries stay files";
    EXPECT_FALSE(fs::exists(root_ + "/DADES/CobramV.dat")) << "the data is on the server";
    EXPECT_NE(ReadFile(root_ + "/Vesk.ini").find("Servidor=" + server_), std::string::npos)
        << "init keeps the [Dades] section";

    const std::string csv =
        "estate,unit,date,series,amount,state\n"
        "2,1,2024-01-05,1,10.00,P\n"
        "1,3,2024-02-01,1,-0.50,D\n"
        "1,2,,0,7.25,P\n";
    WriteFile(dir_ / "receipts.csv", csv);
    const RunResult import = RunTool({"import", root_, "receipts", dir_ / "receipts.csv"});
    ASSERT_EQ(import.exit_code, 0) << import.err;
    EXPECT_EQ(Export("receipts"),
              "estate,unit,date,series,amount,state\n"
              "1,2,,0,7.25,P\n"
              "1,3,2024-02-01,1,-0.50,D\n"
              "2,1,2024-01-05,1,10.00,P\n");
    // A bad row leaves the table as it was.
    WriteFile(dir_ / "bad.csv", "estate,unit,date,series,amount,state\n3,1,2024-13-01,1,1.00,P\n");
    EXPECT_EQ(RunTool({"import", root_, "receipts", dir_ / "bad.csv"}).exit_code, 1);
    const RunResult stat = RunTool({"stat", root_, "receipts"});
    ASSERT_EQ(stat.exit_code, 0) << stat.err;
    EXPECT_NE(stat.out.find("records 3\n"), std::string::npos) << stat.out;
}

TEST_F(ServerTool, MigrateMovesEveryTableAndChecksTheCounts) {
    if (server_.empty()) GTEST_SKIP() << "no test server: run under scripts/pg-cluster.sh";
    ASSERT_EQ(RunTool({"demo", root_}).exit_code, 0);
    std::vector<std::string> on_files;
    for (const char* table : kTables) on_files.push_back(Export(table));
    PointAt(server_);

    const RunResult migrate = RunTool({"migrate", root_});
    ASSERT_EQ(migrate.exit_code, 0) << migrate.err;
    for (std::size_t i = 0; i < std::size(kTables); ++i) {
        const std::size_t rows =
            static_cast<std::size_t>(std::count(on_files[i].begin(), on_files[i].end(), '\n')) - 1;
        EXPECT_NE(
            migrate.out.find(std::string(kTables[i]) + ": " + std::to_string(rows) + " records\n"),
            std::string::npos)
            << migrate.out;
        EXPECT_EQ(Export(kTables[i]), on_files[i]) << kTables[i];
    }
    // Once moved, a second migration would double the data: refused, unless
    // the server's tables are to be replaced.
    const RunResult again = RunTool({"migrate", root_});
    EXPECT_EQ(again.exit_code, 1);
    EXPECT_NE(again.err.find("already holds"), std::string::npos) << again.err;
    ASSERT_EQ(RunTool({"migrate", root_, "--replace"}).exit_code, 0);
    EXPECT_EQ(Export("receipts"), on_files[3]);
}

TEST_F(ServerTool, MigrateNeedsAServerAndAServerThatAnswers) {
    ASSERT_EQ(RunTool({"init", root_}).exit_code, 0);
    const RunResult none = RunTool({"migrate", root_});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("names no data server"), std::string::npos) << none.err;

    PointAt("host=" + dir_.path().string() + "/no-server dbname=office");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"migrate", root_},
          std::vector<std::string>{"stat", root_, "receipts"}}) {
        const RunResult away = RunTool(command);
        EXPECT_EQ(away.exit_code, 1) << command[0];
        EXPECT_NE(away.err.find("status 95: " + dir_.path().string() + "/no-server/office ("),
                  std::string::npos)
            << away.err;
    }
}

}  // namespace
