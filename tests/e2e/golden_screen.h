// Whole-screen checks of the program on the demo installation, for the
// end-to-end tests: screens compared with golden screen files kept under
// tests/e2e/golden.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "support/demo_session.h"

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
