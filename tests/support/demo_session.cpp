/*
 * Runs the real program inside tmux on a demo installation built once per test process, and waits
 * on what it shows. SharedDemoRoot builds the installation with ludraken-data on first use in a
 * scratch directory; StartOnDemo and StartOnInstallation then write a fresh terminal directory
 * with a fixed working date and start the program with NUVROOT and NUVTMP pointing at the
 * installation and that terminal. SettledCapture, WaitForScreen and WaitUntilScreen poll tmux
 * captures until the screen stops changing, and ScreenRows and ScreenRow split a capture into
 * rows. DemoTest skips without tmux, fails without the demo and names each terminal after its
 * test.
 */
#include "support/demo_session.h"

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

// Both ludraken-data and ludraken are run from this directory.
const std::string kBinaryDir = LUDRAKEN_BINARY_DIR;

struct DemoInstallation {
    test_support::ScratchDir dir{"ludraken-demo-"};
    std::string root;
    DemoInstallation() {
        const std::string command = ShellQuote(kBinaryDir + "/ludraken-data") + " demo " +
                                    ShellQuote(dir.path().string()) + " --seed " + kDemoSeed +
                                    " >/dev/null 2>&1";
        // root stays empty when the tool exits nonzero; its output is discarded, so callers see
        // only the empty root.
        if (std::system(command.c_str()) == 0) root = dir.path().string();
    }
};

}  // namespace

const std::string& SharedDemoRoot() {
    // A function-local static, built on the first call only and destroyed at exit, which removes
    // its scratch directory.
    static const DemoInstallation demo;
    return demo.root;
}

bool StartOnDemo(TmuxSession& tmux, const std::string& terminal_name, const std::string& language,
                 const std::string& work_date, AfterProgram after) {
    const std::string& root = SharedDemoRoot();
    // When the demo failed no terminal is written and the result is false.
    return !root.empty() &&
           StartOnInstallation(tmux, root, terminal_name, language, work_date, after);
}

bool StartOnInstallation(TmuxSession& tmux, const std::string& root,
                         const std::string& terminal_name, const std::string& language,
                         const std::string& work_date, AfterProgram after) {
    // The terminal lives inside the installation as TERM-<name>, e.g. TERM-Opens for a test named
    // Opens.
    const fs::path terminal = fs::path(root) / ("TERM-" + terminal_name);
    std::error_code ignored;
    // Errors are ignored, as when the directory does not exist yet.
    fs::remove_all(terminal, ignored);  // a fresh calculator tape every time
    // The screens here need a fixed working date.
    const std::string write_terminal = ShellQuote(kBinaryDir + "/ludraken-data") + " terminal " +
                                       ShellQuote(terminal.string()) + " " + language + " --date " +
                                       work_date + " >/dev/null 2>&1";
    if (std::system(write_terminal.c_str()) != 0) return false;

    // Both paths end in "/", and the assignments precede the command so they apply to the program
    // alone.
    const std::string environment = "NUVROOT=" + ShellQuote(root + "/") +
                                    " NUVTMP=" + ShellQuote(terminal.string() + "/") + " ";
    const std::string program = ShellQuote(kBinaryDir + "/ludraken") + " 2>/dev/null";
    // exec replaces the shell, so the pane ends when the program does.
    if (after == AfterProgram::kEndWithProgram) return tmux.Start(environment + "exec " + program);
    // The terminal modes are read before and after the run, and the pane
    // stays alive after it, so that what the program leaves can be seen.
    const std::string modes = ShellQuote((terminal / "stty-").string());
    // Saves stty -g before and after the run, compares the two files with cmp and prints a marker;
    // sleep 60 keeps the pane open for sixty seconds after it.
    return tmux.Start("stty -g > " + modes + "before; " + environment + program + "; stty -g > " +
                      modes + "after; if cmp -s " + modes + "before " + modes +
                      "after; then echo " + kModesSame + "; else echo " + kModesDiffer +
                      "; fi; exec sleep 60");
}

std::string SettledCapture(TmuxSession& tmux, bool with_attributes, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string last = tmux.Capture(with_attributes);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::string next = tmux.Capture(with_attributes);
        // Returns once two captures 30 ms apart match; at the deadline it returns the last capture
        // even if the screen is still changing.
        if (next == last || std::chrono::steady_clock::now() > deadline) return next;
        last = std::move(next);
    }
}

std::string WaitForScreen(TmuxSession& tmux, const std::string& text, int timeout_ms) {
    // "" when the text did not appear within timeout_ms.
    if (!tmux.WaitFor(text, timeout_ms)) return "";
    return SettledCapture(tmux);
}

std::string WaitUntilScreen(TmuxSession& tmux,
                            const std::function<bool(const std::string&)>& condition,
                            int timeout_ms) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SlackMs(timeout_ms));
    do {
        if (condition(tmux.Capture())) {
            std::string settled = SettledCapture(tmux);
            // The condition is checked again on the settled screen; if it no longer holds, polling
            // goes on.
            if (condition(settled)) return settled;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return "";
}

std::vector<std::string> ScreenRows(const std::string& screen) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    // The <= yields a last row after a final newline: "a\nb\n" gives "a", "b" and "", and "" gives
    // one empty row.
    while (start <= screen.size()) {
        std::size_t end = screen.find('\n', start);
        if (end == std::string::npos) end = screen.size();
        rows.push_back(screen.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

std::string ScreenRow(const std::string& screen, int row) {
    const std::vector<std::string> rows = ScreenRows(screen);
    // Row 0, negative rows and rows past the end give "".
    return row >= 1 && row <= static_cast<int>(rows.size())
               ? rows[static_cast<std::size_t>(row - 1)]
               : "";
}

void DemoTest::SetUp() {
    if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    // An empty root means the demo tool failed, and that fails the test instead of skipping it.
    ASSERT_FALSE(SharedDemoRoot().empty()) << "ludraken-data demo failed";
}

bool DemoTest::StartProgram(const std::string& language, const std::string& work_date,
                            AfterProgram after) {
    // The terminal takes the running test's name, so each test has a TERM- directory of its own.
    return StartOnDemo(tmux_, ::testing::UnitTest::GetInstance()->current_test_info()->name(),
                       language, work_date, after);
}
