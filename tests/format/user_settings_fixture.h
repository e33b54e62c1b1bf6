// A scratch installation root for the format tests: NUVROOT points at a
// fresh directory whose Vesk.ini holds what the test writes, the cached
// number and date settings are forgotten before and after each test, and the
// currency and language are put back.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <string>

#include "app/session_config.h"
#include "format/dates.h"
#include "format/number_format.h"

class UserSettingsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int serial = 0;
        root_ = std::filesystem::temp_directory_path() /
                ("format_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(root_);
        if (const char* value = std::getenv("NUVROOT")) saved_root_ = value;
        ::setenv("NUVROOT", (root_.string() + "/").c_str(), 1);
        saved_currency_ = CurrencyCurrent;
        saved_language_ = LanguageCode;
        CurrencyCurrent = "E";
        LanguageCode = "CAT";
        ResetNumberSettings();
        ResetDateSettings();
    }
    void TearDown() override {
        ResetNumberSettings();
        ResetDateSettings();
        CurrencyCurrent = saved_currency_;
        LanguageCode = saved_language_;
        if (saved_root_)
            ::setenv("NUVROOT", saved_root_->c_str(), 1);
        else
            ::unsetenv("NUVROOT");
        std::filesystem::remove_all(root_);
    }
    // Writes Vesk.ini with the given [Usuari] lines (each "Key=Value").
    void WriteUserSection(const std::string& lines) {
        std::ofstream(root_ / "Vesk.ini", std::ios::binary) << "[Usuari]\r\n" << lines << "\r\n";
    }

    std::filesystem::path root_;
    std::optional<std::string> saved_root_;
    std::string saved_currency_;
    std::string saved_language_;
};
