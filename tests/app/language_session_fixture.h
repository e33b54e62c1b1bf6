// A test that changes the session's root directory, language or program
// name: SetUp keeps them and names the program LUDRAKEN, TearDown puts them
// back. The language file name is forgotten at both ends, so that no test
// sees the file found by the one before.
#pragma once

#include <gtest/gtest.h>

#include "app/basic_types.h"
#include "app/language.h"
#include "app/program.h"
#include "app/session_config.h"

class LanguageSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        saved_root_ = RootDir;
        saved_language_ = LanguageCode;
        saved_program_ = ProgramName;
        ProgramName = "LUDRAKEN";
        LanguageFileName.clear();
    }
    void TearDown() override {
        RootDir = saved_root_;
        LanguageCode = saved_language_;
        ProgramName = saved_program_;
        LanguageFileName.clear();
    }

  private:
    Text saved_root_, saved_language_, saved_program_;
};
