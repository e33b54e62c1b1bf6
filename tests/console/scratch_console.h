// A test fixture for screens that open windows: a fresh virtual console and
// a scratch directory as TempDir (the window stack file's place) per test.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>

#include "app/session_config.h"
#include "console/virtual_console.h"
#include "support/scratch_dir.h"

class ScratchConsole : public ::testing::Test {
  protected:
    void SetUp() override {
        TempDir = scratch_.Path();
        StartVirtualConsole();
    }

    test_support::ScratchDir scratch_;
    const std::filesystem::path dir_ = scratch_.path();
};
