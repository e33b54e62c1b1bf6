// The end-to-end fixture: the real program on the shared demo installation
// in tmux, with a terminal of its own per test, and the screen helpers the
// end-to-end tests share.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "support/tmux_driver.h"

// The seed of the demo the golden screens show.
constexpr const char* kDemoSeed = "20240601";

// The demo installation of this test program (made on first use with
// `ludraken-data demo ROOT --seed` a fixed seed in a scratch directory,
// removed at exit); empty when the tool failed.
const std::string& SharedDemoRoot();

// Writes a terminal directory ROOT/TERM-<name>/ for the language, with the
// working date fixed (yyyymmdd) so that the calendar opens on a known day,
// and starts the program on it in the session. False on any failure. With
// kReportModes, when the program has ended the pane shows kModesSame when
// the terminal modes are those it started with, else kModesDiffer, and
// stays alive; with kEndWithProgram the pane's command is the program.
constexpr const char* kModesSame = "TERMINAL-MODES-SAME";
constexpr const char* kModesDiffer = "TERMINAL-MODES-DIFFER";
enum class AfterProgram { kReportModes, kEndWithProgram };
bool StartOnDemo(TmuxSession& tmux, const std::string& terminal_name, const std::string& language,
                 const std::string& work_date, AfterProgram after = AfterProgram::kReportModes);
// The same on another installation at root.
bool StartOnInstallation(TmuxSession& tmux, const std::string& root,
                         const std::string& terminal_name, const std::string& language,
                         const std::string& work_date,
                         AfterProgram after = AfterProgram::kReportModes);

// Captures the screen again and again until two captures in a row are the
// same (a capture can catch a frame being written), at most timeout_ms.
std::string SettledCapture(TmuxSession& tmux, bool with_attributes = false, int timeout_ms = 3000);

// Waits for text to appear, then for the screen to settle; the settled screen
// (empty when the text never came).
std::string WaitForScreen(TmuxSession& tmux, const std::string& text, int timeout_ms = 5000);

// Polls until the screen satisfies the condition, then lets it settle; the
// settled screen, or "" when the condition never held (or no longer held
// once the screen settled) by the deadline.
std::string WaitUntilScreen(TmuxSession& tmux,
                            const std::function<bool(const std::string&)>& condition,
                            int timeout_ms = 5000);

// The rows of a captured screen (split at "\n"), and row (1-based) of it,
// "" beyond its end.
std::vector<std::string> ScreenRows(const std::string& screen);
std::string ScreenRow(const std::string& screen, int row);

// A test of the program on the demo: skipped when tmux is missing, failed
// when the demo could not be made. StartProgram starts the program in the
// language with a terminal named after the test.
class DemoTest : public ::testing::Test {
  protected:
    void SetUp() override;
    bool StartProgram(const std::string& language, const std::string& work_date,
                      AfterProgram after = AfterProgram::kReportModes);

    TmuxSession tmux_;
};
