// Two copies of the program, on two terminal directories, share one data
// server while another process writes receipts to it: both page through
// the same estate and see the very screens the data files give (the golden
// screens of the demo), page for page alike. Skipped without tmux or the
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

#include "data/record_layouts.h"
#include "e2e/golden_screen.h"
#include "recman/server_sql.h"
#include "support/tmux_driver.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

constexpr const char* kWorkDate = "20240215";
const std::string kBinaryDir = LUDRAKEN_BINARY_DIR;
// Receipts the writer adds. Its records start with their 4-byte number, so
// that none of them falls in estate 3 (packed 0x80 0x83): the pages shown
// must not change while it writes.
constexpr int kWritten = 20000;

class SharedServer : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
        server_ = recman_test::TestServer();
        if (server_.empty()) GTEST_SKIP() << "no test server: run under scripts/pg-cluster.sh";
        schema_ = "e2e_" + std::to_string(::getpid());
        root_ = (fs::temp_directory_path() / ("ludraken-server-e2e-" + std::to_string(::getpid())))
                    .string();
        fs::create_directories(root_);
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
        std::error_code ignored;
        if (!root_.empty()) fs::remove_all(root_, ignored);
    }

    // Starts the engine's test writer: kWritten receipts in one transaction
    // through an ordinary open, as an import beside the terminals would.
    void StartWriter() {
        ::setenv("RECMAN_HOLDER_SERVER", server_.c_str(), 1);
        ::setenv("RECMAN_HOLDER_SCHEMA", schema_.c_str(), 1);
        ::setenv("RECMAN_HOLDER_OWNER", layout::kDataOwner, 1);
        const std::string path = root_ + "/DADES/CobramV.dat";
        const std::string count = std::to_string(kWritten);
        const char* argv[] = {RECMAN_LOCK_HOLDER, path.c_str(), "insert", count.c_str(), nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&writer_, RECMAN_LOCK_HOLDER, &actions, nullptr,
                              const_cast<char**>(argv), environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        ::unsetenv("RECMAN_HOLDER_SERVER");
        ::unsetenv("RECMAN_HOLDER_SCHEMA");
        ::unsetenv("RECMAN_HOLDER_OWNER");
    }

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
