// A scratch terminal for the pop-up tests: the virtual console with the
// default colour table, TempDir (window stack) and TerminalDir (calculator
// tape) in a fresh directory, NUVROOT there without a Vesk.ini (so the
// default separators "'" "." "/" and order "DMA"), Catalan, and today fixed
// at 29 February 2024. Every screen a pop-up shows just before it waits for
// a key is kept in Screens.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "app/packed_digits.h"
#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/keyboard.h"
#include "console/virtual_console.h"
#include "format/dates.h"
#include "format/number_format.h"
#include "popups/hot_keys.h"
#include "popups/popup_session.h"
#include "popups/today.h"

// One screen: rows 1..25 as code page 850 texts, index 0 for row 1, and
// the attribute of every cell.
struct Screen {
    std::vector<Text> rows;
    std::vector<std::uint8_t> attributes;  // (row - 1) x 80 + column - 1
    const Text& Row(int row) const { return rows[static_cast<std::size_t>(row - 1)]; }
    std::uint8_t Attribute(int row, int column) const {
        return attributes[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
    }
};

inline std::vector<Screen> Screens;

// The first count lines of a file's content, each with its CR LF.
inline Text FirstLines(const Text& content, int count) {
    std::size_t end = 0;
    for (int line = 0; line < count && end != Text::npos; ++line) {
        end = content.find("\r\n", end);
        if (end != Text::npos) end += 2;
    }
    return content.substr(0, end);
}

class PopupTest : public ::testing::Test {
  protected:
    void SetUp() override {
        static int serial = 0;
        dir_ = std::filesystem::temp_directory_path() /
               ("popups_test_" + std::to_string(::getpid()) + "_" + std::to_string(++serial));
        std::filesystem::create_directories(dir_ / "term");
        if (const char* value = std::getenv("NUVROOT")) saved_root_ = value;
        ::setenv("NUVROOT", (dir_.string() + "/").c_str(), 1);
        saved_ = {TempDir, TerminalDir, WorkDate, LanguageCode};
        TempDir = dir_.string() + "/";
        TerminalDir = dir_.string() + "/term/";
        WorkDate = PackDigits("20010405");
        LanguageCode = "CAT";
        ResetNumberSettings();
        ResetDateSettings();
        StartVirtualConsole();
        RegisterPopupHotKeys();
        // The default colour setting "15000700000700070007".
        const std::int16_t colours[2][5] = {{15, 7, 0, 0, 0}, {0, 0, 7, 7, 7}};
        for (int side = 0; side < 2; ++side)
            for (int s = 0; s < 5; ++s) ColourTable[side][s] = colours[side][s];
        SetColourScheme("n");
        SetTodayOverride(PackDigits("20240229"));
        Screens.clear();
        SetPopupKeyWaitHook(&KeepScreen);
    }

    void TearDown() override {
        SetPopupKeyWaitHook(nullptr);
        SetTodayOverride("");
        TypeAhead.clear();
        TempDir = saved_[0];
        TerminalDir = saved_[1];
        WorkDate = saved_[2];
        LanguageCode = saved_[3];
        ResetNumberSettings();
        ResetDateSettings();
        if (saved_root_)
            ::setenv("NUVROOT", saved_root_->c_str(), 1);
        else
            ::unsetenv("NUVROOT");
        std::filesystem::remove_all(dir_);
    }

    static void KeepScreen() { Screens.push_back(CurrentScreen()); }

    static void QueueAll(const std::vector<KeyCode>& codes) {
        for (KeyCode code : codes) QueueKeys({code});
    }

    // The next key code through the key reader (hot keys included).
    static KeyCode NextKey() {
        std::int16_t key = 0, button = 0, row = 0, column = 0;
        ReadKeyEvent(key, button, row, column);
        return key;
    }
    // The next count keys through the key reader, as characters.
    static Text NextCharacters(int count) {
        Text typed;
        for (int i = 0; i < count; ++i) typed += static_cast<char>(NextKey());
        return typed;
    }

    // The screen as it was just before the last key was read.
    static Screen LastScreen() {
        if (Screens.empty())
            return {std::vector<Text>(25, Text(80, '?')), std::vector<std::uint8_t>(2000, 0)};
        return Screens.back();
    }

    // Fills the screen with a pattern, so that restoring can be checked.
    static void FillScreen() {
        for (std::int16_t row = 1; row <= 25; ++row) {
            MoveCursor(row, 1);
            Text line;
            for (int column = 0; column < 80; ++column)
                line += static_cast<char>('a' + (row + column) % 26);
            WriteText(line);
        }
    }

    static Screen CurrentScreen() {
        Screen screen;
        for (std::int16_t row = 1; row <= 25; ++row) {
            screen.rows.push_back(ScreenRowText(row));
            for (std::int16_t column = 1; column <= 80; ++column)
                screen.attributes.push_back(ScreenAttribute(row, column));
        }
        return screen;
    }

    std::string ReadFile(const std::string& relative) const {
        std::ifstream in(dir_ / relative, std::ios::binary);
        std::stringstream content;
        content << in.rdbuf();
        return content.str();
    }
    void WriteFile(const std::string& relative, const std::string& content) const {
        std::ofstream(dir_ / relative, std::ios::binary) << content;
    }
    bool FileExists(const std::string& relative) const {
        return std::filesystem::exists(dir_ / relative);
    }

    std::filesystem::path dir_;
    std::optional<std::string> saved_root_;
    std::vector<Text> saved_;
};
