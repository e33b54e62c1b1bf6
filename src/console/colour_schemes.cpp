/*
 * Turns scheme code letters into the console's current colours, taking them from ColourTable,
 * which LoadSessionConfig fills, and keeps earlier schemes on a byte stack for "+" and "-". The
 * cursor helpers read the innermost window record, and treat WinDepth 0 as the whole screen.
 */
#include "console/colour_schemes.h"

#include "app/session_config.h"
#include "console/console.h"
#include "console/text_helpers.h"

std::int16_t CurrentScheme = 0;
Text SchemeStack;

std::int16_t WinDepth = 0;
std::int16_t WinTop = 0;
std::int16_t WinLeft = 0;
std::int16_t WinBottom = 0;
std::int16_t WinRight = 0;

void SetColourScheme(Text& code) {
    for (char& c : code)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    if (IsAllChar(code, ' ') == kTrue) return;

    // The push comes before the pop below, so "+-" pushes and then pops the same scheme and leaves
    // it unchanged.
    if (code.find('+') != Text::npos) SchemeStack += static_cast<char>(CurrentScheme);

    std::int16_t scheme;
    // Checked before U, N and R, so "-U" pops.
    if (code.find('-') != Text::npos) {
        scheme = 0;
        if (!SchemeStack.empty()) {
            scheme = static_cast<unsigned char>(SchemeStack.back());
            SchemeStack.pop_back();
        }
    } else if (code.find('U') != Text::npos) {
        scheme = 4;
    } else {
        // N adds 1 and R adds 2: "RN" gives 3, while "H" or any other letters give 0.
        scheme = static_cast<std::int16_t>((code.find('N') != Text::npos ? 1 : 0) +
                                           (code.find('R') != Text::npos ? 2 : 0));
    }
    SetColours(ColourTable[0][scheme], ColourTable[1][scheme]);
    CurrentScheme = scheme;
}

void SetColourScheme(const char* code) {
    Text copy = code;
    SetColourScheme(copy);
}

void LocateInWindow(std::int16_t row, std::int16_t column) {
    if (WinDepth == 0) {
        MoveCursor(row, column);
    } else {
        MoveCursor(static_cast<std::int16_t>(row + WinTop),
                   static_cast<std::int16_t>(column + WinLeft));
    }
}

std::int16_t WindowInnerTop() {
    return WinDepth == 0 ? 1 : static_cast<std::int16_t>(WinTop + 1);
}

std::int16_t WindowInnerLeft() {
    return WinDepth == 0 ? 1 : static_cast<std::int16_t>(WinLeft + 1);
}

std::int16_t WindowInnerRight() {
    return WinDepth == 0 ? ScreenColumns() : static_cast<std::int16_t>(WinRight - 1);
}
