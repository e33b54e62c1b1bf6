// Two copies of the program, on two terminal directories, share one data
// server while `ludraken-data import --mode merge` writes receipts to it:
// both page through the same estate and see the very screens the data files
// give (the golden screens of the demo), page for page alike. Skipped without tmux or the
// test server (LUDRAKEN_TEST_DATABASE, set by scripts/pg-cluster.sh).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "e2e/golden_screen.h"
#include "recman/server_sql.h"
#include "support/scratch_dir.h"
#include "support/tmux_driver.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkDate = "20240215";
const std::string kBinaryDir = LUDRAKEN_BINARY_DIR;
// Receipts the import adds, all of estates 990 to 999: the pages of estate 3
// shown meanwhile must not change.
constexpr int kWritten = 20000;

// The import's CSV: kWritten receipts, none of them in the demo's estates.
std::string ImportedReceipts() {
    std::string csv = "estate,unit,date,series,amount,state\n";
    char row[64];
    for (int n = 0; n < kWritten; ++n) {
        std::snprintf(row, sizeof row, "%d,%d,2024-03-%02d,1,%d.25,P\n", 990 + n / 2000,
                      1 + n / 20 % 100, 1 + n % 20, n % 500);
        csv += row;
    }
    return csv;
}

class SharedServer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
        server_ = recman_test::TestServer();
        if (server_.empty()) GTEST_SKIP() << "no test server: run under scripts/pg-cluster.sh";
        schema_ = "e2e_" + std::to_string(::getpid());
        root_ = scratch_.path().string();
        std::ofstream(root_ + "/Vesk.ini", std::ios::binary)
            << "[Dades]\r\nServidor=" << server_ << "\r\nEsquema=" << schema_ << "\r\n";
        const std::string demo = ShellQuote(kBinaryDir + "/ludraken-data") + " demo " +
                                 ShellQuote(root_) + " --seed " + kDemoSeed + " >/dev/null 2>&1";
        ASSERT_EQ(std::system(demo.c_str()), 0);
        ASSERT_FALSE(fs::exists(root_ + "/DADES/CobramV.dat")) << "the demo went to the server";
    }
    void TearDown() override {
        if (writer_ > 0) ::waitpid(writer_, nullptr, 0);
        if (!schema_.empty()) {
            recman_test::ServerSql(server_, "DROP SCHEMA IF EXISTS " + schema_ + " CASCADE");
        }
    }

    // Starts `ludraken-data import --mode merge` of kWritten receipts: one
    // transaction through an ordinary open, beside the terminals.
    void StartWriter() {
        const std::string csv = root_ + "/merge.csv";
        std::ofstream(csv, std::ios::binary) << ImportedReceipts();
        const std::string tool = kBinaryDir + "/ludraken-data";
        const char* argv[] = {tool.c_str(), "import", root_.c_str(), "receipts",
                              csv.c_str(),  "--mode", "merge",       nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&writer_, tool.c_str(), &actions, nullptr, const_cast<char**>(argv),
                              environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
    }

    test_support::ScratchDir scratch_{"ludraken-server-e2e-"};
    std::string server_, schema_, root_;
    pid_t writer_ = -1;
};

std::string Enquire(TmuxSession& tmux, const std::string& code) {
    tmux.SendKeys("C-y");
    tmux.SendText(code);
    tmux.SendKeys("Enter");
    return WaitUntilScreen(tmux, [](const std::string& s) { return !ScreenRow(s, 5).empty(); });
}

std::string Page(TmuxSession& tmux, const std::string& key, int page) {
    char label[32];
    std::snprintf(label, sizeof label, "PANTALLA %4d", page);
    tmux.SendKeys(key);
    return WaitUntilScreen(tmux, [&](const std::string& s) {
        return ScreenRow(s, 1).find(label) != std::string::npos && !ScreenRow(s, 5).empty();
    });
}

TEST_F(SharedServer, TwoTerminalsPageAlikeWhileAnotherProcessWrites) {
    TmuxSession a, b;
    ASSERT_TRUE(StartOnInstallation(a, root_, "A", "CAT", kWorkDate));
    ASSERT_TRUE(StartOnInstallation(b, root_, "B", "CAT", kWorkDate));
    ASSERT_FALSE(WaitForScreen(a, "Codi de finca:").empty()) << a.Capture();
    ASSERT_FALSE(WaitForScreen(b, "Codi de finca:").empty()) << b.Capture();

    StartWriter();
    EXPECT_TRUE(MatchesGolden("estate3_many_page1", Enquire(a, "3")));
    EXPECT_TRUE(MatchesGolden("estate3_many_page1", Enquire(b, "3")));
    std::string last_a, last_b;
    for (int page = 2; page <= 24; ++page) {
        last_a = Page(a, "PageDown", page);
        last_b = Page(b, "PageDown", page);
        ASSERT_FALSE(last_a.empty()) << "page " << page << "\n" << a.Capture();
        EXPECT_EQ(ScreenDiff(last_a, last_b), "") << "page " << page;
    }
    EXPECT_TRUE(MatchesGolden("estate3_many_page24", last_a));

    int status = 0;
    ASSERT_EQ(::waitpid(writer_, &status, 0), writer_);
    writer_ = -1;
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
    // After the writer's commit: back to the first page, still the same.
    for (int page = 23; page >= 1; --page) Page(a, "PageUp", page);
    EXPECT_TRUE(MatchesGolden("estate3_many_page1", SettledCapture(a)));
    EXPECT_TRUE(MatchesGolden("estate3_many_page24", Page(b, "PageDown", 24)));

    for (TmuxSession* t : {&a, &b}) {
        t->SendKeys("Escape");
        WaitUntilScreen(*t, [](const std::string& s) { return ScreenRow(s, 5).empty(); });
        t->SendKeys("Escape");
        EXPECT_TRUE(t->WaitFor(kModesSame)) << t->Capture();
    }
    const std::string stat = recman_test::ServerSql(
        server_, "SELECT record_count FROM " + schema_ + ".recman_files WHERE name = 'CobramV'");
    const std::string rows =
        recman_test::ServerSql(server_, "SELECT count(*) FROM " + schema_ + ".\"CobramV\"");
    EXPECT_EQ(stat, rows) << "the count the engine keeps";
    EXPECT_GT(std::stoi(rows), kWritten);
}

}  // namespace
