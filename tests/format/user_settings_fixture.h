// A scratch installation root for the format tests: NUVROOT points at a
// scratch directory whose Vesk.ini holds what the test writes, the cached
// number and date settings are forgotten, the currency is E and the
// language Catalan. The session reset between tests puts them back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/session_config.h"
#include "format/dates.h"
#include "format/number_format.h"
#include "support/scratch_dir.h"

class UserSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        ::setenv("NUVROOT", scratch_.Path().c_str(), 1);
        CurrencyCurrent = "E";
        LanguageCode = "CAT";
        ResetNumberSettings();
        ResetDateSettings();
    }
    // Writes Vesk.ini with the given [Usuari] lines (each "Key=Value").
    void WriteUserSection(const std::string& lines) {
        scratch_.Write("Vesk.ini", "[Usuari]\r\n" + lines + "\r\n");
    }

    test_support::ScratchDir scratch_;
    const std::filesystem::path root_ = scratch_.path();
};
