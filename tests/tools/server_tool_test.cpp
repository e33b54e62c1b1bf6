// ludraken-data on an installation whose Vesk.ini names a data server: init,
// import, export and stat there, and migrate moving the data files onto it.
// The tests that need a server skip without the test server
// (LUDRAKEN_TEST_DATABASE, set by scripts/pg-cluster.sh).
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>

#include "data/record_layouts.h"
#include "recman/recman_fixture.h"
#include "recman/server_sql.h"
#include "tool_runner.h"

using namespace tool_test;

namespace {

namespace fs = std::filesystem;

// Runs ludraken-data on installations whose Vesk.ini names a PostgreSQL server, each test in its
// own schema, which TearDown drops with CASCADE whenever a test server exists. PointAt appends the
// [Dades] section naming the server and schema. The tests then compare the tool's exports, exit
// codes and messages, and one opens the receipts table from this process through recman_test to
// act as another program. Tests that need the server skip when TestServer gives an empty name; the
// last two need none. kTables holds the four tables in the order of on_files, so index 3 is
// receipts.
const char* const kTables[] = {"owners", "estates", "units", "receipts"};

class ServerTool : public testing::Test {
  protected:
    void SetUp() override {
        server_ = recman_test::TestServer();
        static int count = 0;
        // The pid keeps concurrent test runs apart and the counter keeps the tests of one run
        // apart: pid 4242's second test uses tool_test_4242_2.
        schema_ = "tool_test_" + std::to_string(::getpid()) + "_" + std::to_string(++count);
    }
    void TearDown() override {
        // Returns this process's record manager to files, so a test that pointed it at the server
        // does not carry over into the next.
        recman_test::Reset();
        SetRecordServer("");
        // With no test server there is no schema to drop.
        if (!server_.empty()) {
            recman_test::ServerSql(server_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        }
    }
    // Names the data server in the installation's Vesk.ini.
    void PointAt(const std::string& server) {
        // Made first so that PointAt can run before init. The section is appended to the existing
        // Vesk.ini text with CRLF line ends.
        fs::create_directories(root_);
        WriteFile(root_ + "/Vesk.ini", ReadFile(root_ + "/Vesk.ini") + "[Dades]\r\nServidor=" +
                                           server + "\r\nEsquema=" + schema_ + "\r\n");
    }
    std::string Export(const std::string& table) {
        const RunResult run = RunTool({"export", root_, table});
        // A failed export is a non-fatal expectation, and its output is still returned.
        EXPECT_EQ(run.exit_code, 0) << run.err;
        return run.out;
    }

    std::string server_, schema_;
    ScratchDir dir_;
    // Initialised from dir_, which is declared before it and so is constructed first.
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
    // Rows go in out of key order and come back sorted by estate, then unit. An empty date and
    // series 0 survive the round trip.
    EXPECT_EQ(Export("receipts"),
              "estate,unit,date,series,amount,state\n"
              "1,2,,0,7.25,P\n"
              "1,3,2024-02-01,1,-0.50,D\n"
              "2,1,2024-01-05,1,10.00,P\n");
    // A bad row leaves the table as it was.
    WriteFile(dir_ / "bad.csv", "estate,unit,date,series,amount,state\n3,1,2024-13-01,1,1.00,P\n");
    // Month 13 fails the whole import, so stat still counts the 3 earlier records.
    EXPECT_EQ(RunTool({"import", root_, "receipts", dir_ / "bad.csv"}).exit_code, 1);
    const RunResult stat = RunTool({"stat", root_, "receipts"});
    ASSERT_EQ(stat.exit_code, 0) << stat.err;
    EXPECT_NE(stat.out.find("records 3\n"), std::string::npos) << stat.out;
}

// The import modes and their warnings on the server: merge updates and adds
// and keeps the rest, append adds only new keys and refuses a known one
// without writing anything.
TEST_F(ServerTool, ImportModesAndWarningsWorkOnTheServer) {
    if (server_.empty()) GTEST_SKIP() << "no test server: run under scripts/pg-cluster.sh";
    PointAt(server_);
    ASSERT_EQ(RunTool({"init", root_}).exit_code, 0);
    const std::string header = "estate,unit,date,series,amount,state\n";
    WriteFile(dir_ / "first.csv", header + "1,1,2024-01-05,1,10.00,P\n1,2,2024-01-05,1,20.00,P\n");
    ASSERT_EQ(RunTool({"import", root_, "receipts", dir_ / "first.csv"}).exit_code, 0);

    struct Case {
        const char* what;
        const char* mode;
        std::string rows;
        int exit_code;
        std::string table;  // the export afterwards
    };
    // The cases run in order on one table, each expecting the table the previous case left. The
    // refused append, though its 1,4 row is new, leaves the merge's three rows, and the last case
    // then adds 1,4.
    const Case cases[] = {
        {"merge updates a known key, adds a new one, keeps the rest", "merge",
         "1,2,2024-01-05,1,25.00,D\n1,3,2024-01-05,1,30.00,P\n", 0,
         "1,1,2024-01-05,1,10.00,P\n1,2,2024-01-05,1,25.00,D\n1,3,2024-01-05,1,30.00,P\n"},
        {"append refuses a known key and writes nothing", "append",
         "1,4,2024-01-05,1,40.00,P\n1,1,2024-01-05,1,11.00,P\n", 1,
         "1,1,2024-01-05,1,10.00,P\n1,2,2024-01-05,1,25.00,D\n1,3,2024-01-05,1,30.00,P\n"},
        {"append adds new keys", "append", "1,4,2024-01-05,1,40.00,P\n", 0,
         "1,1,2024-01-05,1,10.00,P\n1,2,2024-01-05,1,25.00,D\n1,3,2024-01-05,1,30.00,P\n"
         "1,4,2024-01-05,1,40.00,P\n"},
    };
    for (const Case& c : cases) {
        WriteFile(dir_ / "rows.csv", header + c.rows);
        const RunResult run =
            RunTool({"import", root_, "receipts", dir_ / "rows.csv", "--mode", c.mode});
        EXPECT_EQ(run.exit_code, c.exit_code) << c.what << ": " << run.err;
        EXPECT_EQ(Export("receipts"), header + c.table) << c.what;
        // Estate 1 is not in the estates table, so a warning is expected from every successful
        // import.
        if (c.exit_code == 0) {
            // Estate 1 is not in the (empty) estates table of this server.
            EXPECT_NE(run.err.find("warning: "), std::string::npos) << c.what << ": " << run.err;
        } else {
            EXPECT_NE(run.err.find("is in the table already"), std::string::npos) << run.err;
        }
    }
}

// An import runs beside the programs that have the table open on the
// server: they see the old records until it commits; only another writer
// makes it fail, and then nothing is written.
TEST_F(ServerTool, ImportRunsBesideReadersAndOnlyAnotherWriterRefusesIt) {
    if (server_.empty()) GTEST_SKIP() << "no test server: run under scripts/pg-cluster.sh";
    PointAt(server_);
    ASSERT_EQ(RunTool({"init", root_}).exit_code, 0);
    const std::string header = "estate,unit,date,series,amount,state\n";
    WriteFile(dir_ / "one.csv", header + "1,1,2024-01-05,1,10.00,P\n");
    WriteFile(dir_ / "two.csv", header + "1,2,2024-01-05,1,20.00,P\n");
    ASSERT_EQ(RunTool({"import", root_, "receipts", dir_ / "one.csv"}).exit_code, 0);

    // This process points its own record manager at the same server and schema and opens receipts
    // as a reader, acting as another program.
    SetRecordServer(server_, schema_);
    recman_test::Block reader;
    ASSERT_EQ(
        recman_test::Open(reader, root_ + "/DADES/CobramV.dat", kOpenNormal, layout::kDataOwner),
        0);
    const auto count = [&reader] {
        const recman_test::Result stat = recman_test::Call(reader, kOpStat, 0);
        std::uint32_t n = 0;
        // Bytes 6 to 9 of the stat record are read as the record count; a failed stat counts as 0.
        std::memcpy(&n, stat.record.data() + 6, 4);
        return stat.status == 0 ? n : 0u;
    };
    // Reading a record first puts the reader on the table before the import starts.
    ASSERT_EQ(recman_test::Call(reader, kOpGetFirst, 0).status, 0);
    const RunResult merge =
        RunTool({"import", root_, "receipts", dir_ / "two.csv", "--mode", "merge"});
    EXPECT_EQ(merge.exit_code, 0) << "an open reader does not refuse it: " << merge.err;
    EXPECT_EQ(count(), 2u) << "the reader sees the import once it has committed";

    // A transaction begun on the reader makes it a writer, which the next import must refuse.
    ASSERT_EQ(recman_test::Call(reader, kOpBeginTransaction, 0).status, 0);
    const RunResult refused = RunTool({"import", root_, "receipts", dir_ / "one.csv"});
    EXPECT_EQ(refused.exit_code, 1);
    EXPECT_NE(refused.err.find("another program is writing to receipts"), std::string::npos)
        << refused.err;
    EXPECT_NE(refused.err.find("nothing was written"), std::string::npos) << refused.err;
    ASSERT_EQ(recman_test::Call(reader, kOpAbortTransaction, 0).status, 0);
    // Still 2 after the abort, so the refused import wrote nothing.
    EXPECT_EQ(count(), 2u);
    // Reset here as well, before TearDown drops the schema.
    recman_test::Reset();
    SetRecordServer("");
}

TEST_F(ServerTool, MigrateMovesEveryTableAndChecksTheCounts) {
    if (server_.empty()) GTEST_SKIP() << "no test server: run under scripts/pg-cluster.sh";
    // The demo is made on files first. Its exports are the baseline each table must match after
    // the move, and PointAt comes only afterwards.
    ASSERT_EQ(RunTool({"demo", root_}).exit_code, 0);
    std::vector<std::string> on_files;
    for (const char* table : kTables) on_files.push_back(Export(table));
    PointAt(server_);

    const RunResult migrate = RunTool({"migrate", root_});
    ASSERT_EQ(migrate.exit_code, 0) << migrate.err;
    for (std::size_t i = 0; i < std::size(kTables); ++i) {
        // Export lines minus the header: an export of a header and 3 rows has 4 newlines, giving
        // 3.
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
    // With no [Dades] section yet, migrate refuses for want of a server.
    const RunResult none = RunTool({"migrate", root_});
    EXPECT_EQ(none.exit_code, 1);
    EXPECT_NE(none.err.find("names no data server"), std::string::npos) << none.err;

    // The host is a directory under the scratch directory with no server in it. The message must
    // echo it with the database name, as directory/no-server/office.
    PointAt("host=" + dir_.path().string() + "/no-server dbname=office");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"migrate", root_},
          std::vector<std::string>{"stat", root_, "receipts"}}) {
        // Both migrate and stat must report status 95 for the unreachable server.
        const RunResult away = RunTool(command);
        EXPECT_EQ(away.exit_code, 1) << command[0];
        EXPECT_NE(away.err.find("status 95: " + dir_.path().string() + "/no-server/office ("),
                  std::string::npos)
            << away.err;
    }
}

// The PostgreSQL client library is loaded only when a server is named; one
// that cannot be used makes the server unreachable (status 95), named as
// the cause, and never a crash.
TEST_F(ServerTool, AClientLibraryThatCannotBeUsedIsNamed) {
    ASSERT_EQ(RunTool({"init", root_}).exit_code, 0);
    // Run before PointAt, so this stat reads files and loads no client library.
    const RunResult files = RunTool({"stat", root_, "receipts"});
    PointAt("dbname=office");
    // Run with the libraries of FAKE_LIBPQ_DIR. Their lack of PQclear must surface as status 95,
    // naming the library and the missing function.
    const RunResult server = RunToolWithLibraries(FAKE_LIBPQ_DIR, {"stat", root_, "receipts"});
    EXPECT_EQ(files.exit_code, 0) << "files need no client library: " << files.err;
    EXPECT_EQ(server.exit_code, 1);
    EXPECT_NE(
        server.err.find("status 95: the PostgreSQL client library (libpq.so.5 lacks PQclear)"),
        std::string::npos)
        << server.err;
}

}  // namespace
