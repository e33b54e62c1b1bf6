// A scratch terminal for the pop-up tests: the virtual console with the
// default colour table, TempDir (window stack) and TerminalDir (calculator
// tape) in a scratch directory, NUVROOT there without a Vesk.ini (so the
// default separators "'" "." "/" and order "DMA"), Catalan, and today fixed
// at 29 February 2024. The keys a test queues are typed one at a time, each
// once the program waits for it, and the screen just before each is kept
// in Screens. The session reset between tests puts the rest back.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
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
#include "support/idle_hooks.h"
#include "support/scratch_dir.h"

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
        scratch_.MakeDir("term");
        ::setenv("NUVROOT", scratch_.Path().c_str(), 1);
        TempDir = scratch_.Path();
        TerminalDir = scratch_.Path() + "term/";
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
        PaceInput(true);
        test_support::OnKeyWait(KeepScreen);
    }

    // Called at every wait; a key is read after it when one is queued.
    static void KeepScreen() {
        if (PendingInputCount() > 0) Screens.push_back(CurrentScreen());
    }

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

    std::string ReadFile(const std::string& relative) const { return scratch_.Read(relative); }
    void WriteFile(const std::string& relative, const std::string& content) const {
        scratch_.Write(relative, content);
    }
    bool FileExists(const std::string& relative) const { return scratch_.Exists(relative); }

    test_support::ScratchDir scratch_;
    const std::filesystem::path dir_ = scratch_.path();
};
