// A test that changes the session's root directory, language or program
// name: the program is named LUDRAKEN and the language file name is
// forgotten, so that no test sees the file found by the one before. The
// session reset between tests puts the rest back.
#pragma once

#include <gtest/gtest.h>

#include "app/language.h"
#include "app/program.h"

class LanguageSessionTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ProgramName = "LUDRAKEN";
        LanguageFileName.clear();
    }
};
