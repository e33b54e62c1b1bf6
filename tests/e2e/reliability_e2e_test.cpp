// The program on a real terminal when things around it go wrong: the
// terminal goes away without a hang-up signal, the window is too small for
// the screen, an earlier run was killed with windows open, the terminal
// directory is open to other users.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <thread>

#include "support/demo_session.h"
#include "support/scratch_dir.h"
#include "support/tmux_driver.h"

namespace fs = std::filesystem;

namespace {

const std::string kBinaryDir = LUDRAKEN_BINARY_DIR;

// A process that has ended: gone, or a zombie nobody has reaped yet.
bool ProcessEnded(pid_t pid) {
    std::string stat;
    {
        std::FILE* file = std::fopen(("/proc/" + std::to_string(pid) + "/stat").c_str(), "r");
        if (file == nullptr) return true;
        char buffer[512] = {};
        stat.assign(buffer, std::fread(buffer, 1, sizeof buffer - 1, file));
        std::fclose(file);
    }
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

// The demo installation with a terminal directory of the test's own,
// written by the data tool as an operator's would be.
class ReliabilityEndToEnd : public DemoTest {
  protected:
    void SetUp() override {
        DemoTest::SetUp();
        if (IsSkipped() || HasFatalFailure()) return;
        terminal_ = fs::path(SharedDemoRoot()) /
                    ("TERM-" +
                     std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        std::error_code ignored;
        fs::remove_all(terminal_, ignored);
        const std::string command = ShellQuote(kBinaryDir + "/ludraken-data") + " terminal " +
                                    ShellQuote(terminal_.string()) + " CAT >/dev/null 2>&1";
        ASSERT_EQ(std::system(command.c_str()), 0);
    }
    void TearDown() override {
        std::error_code ignored;
        fs::remove_all(terminal_, ignored);
    }

    // The program on the demo installation and this terminal directory,
    // started through the launcher ("setsid") when one is given.
    std::string Program(const std::string& launcher = "") const {
        return "NUVROOT=" + ShellQuote(SharedDemoRoot() + "/") +
               " NUVTMP=" + ShellQuote(terminal_.string() + "/") + " " + launcher +
               (launcher.empty() ? "" : " ") + ShellQuote(kBinaryDir + "/ludraken");
    }

    fs::path terminal_;
};

// A program in a session of its own gets no hang-up signal when its
// terminal goes away (as under nohup, or from a shell that ignores it): its
// input ends instead, and it must end too, closing its data files, rather
// than wake for ever with them held.
TEST_F(ReliabilityEndToEnd, TheProgramEndsWhenItsTerminalGoesAway) {
    const fs::path pid_file = terminal_ / "pid";
    auto tmux = std::make_unique<TmuxSession>();
    ASSERT_TRUE(tmux->Start("exec 3<&0; " + Program("setsid") + " <&3 2>/dev/null & echo $! > " +
                            ShellQuote(pid_file.string()) + "; wait; exec sleep 60"));
    ASSERT_FALSE(WaitForScreen(*tmux, "Codi de finca:").empty()) << tmux->Capture();
    std::FILE* file = std::fopen(pid_file.c_str(), "r");
    ASSERT_NE(file, nullptr);
    long pid_value = 0;
    ASSERT_EQ(std::fscanf(file, "%ld", &pid_value), 1);
    std::fclose(file);
    const pid_t pid = static_cast<pid_t>(pid_value);
    ASSERT_GT(pid, 0);
    ASSERT_FALSE(ProcessEnded(pid));

    tmux.reset();  // the terminal goes away
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SlackMs(3000));
    while (!ProcessEnded(pid) && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const bool ended = ProcessEnded(pid);
    if (!ended) ::kill(pid, SIGKILL);
    EXPECT_TRUE(ended) << "the program outlived its terminal";
}

// While the notice hides the screen, keys are not taken: an Esc typed then
// would otherwise end the program the operator cannot see.
TEST_F(ReliabilityEndToEnd, KeysAreIgnoredWhileTheWindowIsTooSmall) {
    ASSERT_TRUE(tmux_.Start("stty rows 20 cols 70; (sleep 3; stty rows 25 cols 80) </dev/tty & " +
                            ShellQuote(E2E_CONSOLE_DEMO) +
                            " 2>/dev/null; echo DEMO-ENDED; exec sleep 60"));
    ASSERT_TRUE(tmux_.WaitFor("Finestra massa petita: 70 x 20.", 3000)) << tmux_.Capture();
    tmux_.SendText("x");
    tmux_.SendKeys("Escape");
    ASSERT_TRUE(tmux_.WaitFor("Ludraken", 6000)) << tmux_.Capture();
    const std::string screen = SettledCapture(tmux_);
    EXPECT_EQ(screen.find("DEMO-ENDED"), std::string::npos) << screen;
    EXPECT_EQ(ScreenRow(screen, 3), "") << "a key typed under the notice acted";

    // Once the screen is back, keys act again.
    tmux_.SendText("y");
    EXPECT_TRUE(tmux_.WaitFor("key 121", 3000)) << tmux_.Capture();
    tmux_.SendKeys("Escape");
    EXPECT_TRUE(tmux_.WaitFor("DEMO-ENDED", 3000)) << tmux_.Capture();
}

// A run killed with windows open leaves its blocks in the window stack file;
// the next run starts with an empty stack, so the file never grows.
TEST_F(ReliabilityEndToEnd, AStackFileLeftByAKilledRunIsDropped) {
    {
        std::FILE* file = std::fopen((terminal_ / "WinPush.tmp").c_str(), "wb");
        ASSERT_NE(file, nullptr);
        std::fputs(std::string(2800, 'k').c_str(), file);
        std::fclose(file);
    }
    ASSERT_TRUE(tmux_.Start(Program() + " 2>/dev/null; echo ENDED; exec sleep 60"));
    ASSERT_FALSE(WaitForScreen(tmux_, "Codi de finca:").empty()) << tmux_.Capture();
    EXPECT_FALSE(fs::exists(terminal_ / "WinPush.tmp"));

    tmux_.SendKeys("F1");  // the help opens a window: its block is the only one
    ASSERT_TRUE(tmux_.WaitFor("\u2554", 3000)) << tmux_.Capture();
    const std::uintmax_t help_block = 20 + 2 * (22 - 4 + 1) * 80 + 5;
    EXPECT_EQ(fs::file_size(terminal_ / "WinPush.tmp"), 4 + help_block);
    struct stat st {};
    ASSERT_EQ(::stat((terminal_ / "WinPush.tmp").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    tmux_.SendKeys("Escape");
    ASSERT_TRUE(tmux_.WaitFor("Codi de finca:", 3000)) << tmux_.Capture();
    tmux_.SendKeys("Escape");
    EXPECT_TRUE(tmux_.WaitFor("ENDED", 3000)) << tmux_.Capture();
    EXPECT_FALSE(fs::exists(terminal_ / "WinPush.tmp"));
}

// A terminal directory that other users may write to is refused before
// anything is written in it, with a message naming it; one the data tool
// made is its user's alone, whatever the umask.
TEST_F(ReliabilityEndToEnd, ATerminalDirectoryOthersMayWriteToIsRefused) {
    struct stat st {};
    ASSERT_EQ(::stat(terminal_.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    ::chmod(terminal_.c_str(), 0777);
    ASSERT_TRUE(tmux_.Start(Program() + "; echo ENDED; exec sleep 60"));
    ASSERT_TRUE(tmux_.WaitFor("ENDED", 5000)) << tmux_.Capture();
    const std::string screen = SettledCapture(tmux_);
    EXPECT_NE(screen.find("Altres usuaris poden escriure al directori del terminal"),
              std::string::npos)
        << screen;
    EXPECT_FALSE(fs::exists(terminal_ / "WinPush.tmp"));
    EXPECT_FALSE(fs::exists(terminal_ / "Terminal.lck"));
}

}  // namespace
