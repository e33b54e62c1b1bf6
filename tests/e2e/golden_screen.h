// Whole-screen checks of the program on the demo installation, for the
// end-to-end tests: one demo per test program, the program started on it in
// tmux with a terminal of its own, screens captured once they have settled,
// and compared with golden screen files kept under tests/e2e/golden.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "e2e/tmux_driver.h"

// The seed of the demo the golden screens show.
constexpr const char* kDemoSeed = "20240601";

// The demo installation of this test program (made on first use with
// `ludraken-data demo ROOT --seed` a fixed seed, removed at exit); empty when
// the tool failed.
const std::string& SharedDemoRoot();

// Writes a terminal directory ROOT/TERM-<name>/ for the language, with the
// working date fixed (yyyymmdd) so that the calendar opens on a known day,
// and starts the program on it in the session. False on any failure. When
// the program has ended the pane shows kModesSame when the terminal modes
// are those it started with, else kModesDiffer, and stays open.
constexpr const char* kModesSame = "TERMINAL-MODES-SAME";
constexpr const char* kModesDiffer = "TERMINAL-MODES-DIFFER";
bool StartOnDemo(TmuxSession& tmux, const std::string& terminal_name, const std::string& language,
                 const std::string& work_date);
// The same on another installation at root.
bool StartOnInstallation(TmuxSession& tmux, const std::string& root,
                         const std::string& terminal_name, const std::string& language,
                         const std::string& work_date);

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

// The screen as 25 rows, each ending in "\n", trailing blanks cut: the form
// of a golden file.
std::string NormalisedScreen(const std::string& captured);

// Compares the screen with tests/e2e/golden/<name>.txt. On a mismatch the
// failure shows the differing rows, and the actual screen is written to
// <build>/e2e-actual/<name>.txt. With LUDRAKEN_UPDATE_GOLDEN=1 in the
// environment the golden file is (re)written from the screen instead.
::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& screen);

// The rows of two screens that differ, as a readable report ("" when equal).
std::string ScreenDiff(const std::string& expected, const std::string& actual);

// Row (1-based) of a captured screen, "" beyond its end.
std::string ScreenRow(const std::string& screen, int row);
