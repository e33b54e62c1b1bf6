// The pop-up calculator: a box 26 columns wide over the whole height of the
// screen, the entry line on row 24 between the bottom rule (row 25) and the
// tape, which grows upward from row 22 with every operation. Everything
// under the box stays visible above the tape.
#include "popups/calculator.h"

#include <cstdint>

#include "console/console.h"
#include "console/keyboard.h"
#include "console/window_stack.h"
#include "format/number_format.h"
#include "popups/calculator_state.h"
#include "popups/calculator_tape_file.h"
#include "popups/popup_session.h"

namespace {

constexpr std::int16_t kEntryRow = 24;
constexpr std::int16_t kBottomRow = 25;

// Box-drawing characters of code page 850.
constexpr char kTopLeft = '\xDA';
constexpr char kTopRight = '\xBF';
constexpr char kBottomLeft = '\xC0';
constexpr char kBottomRight = '\xD9';
constexpr char kTeeLeft = '\xC3';
constexpr char kTeeRight = '\xB4';
constexpr char kHorizontal = '\xC4';
constexpr char kVertical = '\xB3';

CalculatorState Calc;

Text Rule(char left, char right) {
    return left + Text(kBoxWidth - 2, kHorizontal) + right;
}

void PrintAt(std::int16_t row, const Text& text) {
    MoveCursor(row, Calc.BoxLeft);
    WriteText(text);
}

Text Shown(double value, std::int16_t decimal_flag, std::int16_t decimal_count) {
    return FormatNumber(DisplayMask(decimal_flag, decimal_count), value);
}

void DrawTape() {
    if (Calc.TapeTop <= kTapeEntries)
        PrintAt(static_cast<std::int16_t>(Calc.TapeTop - 1), Rule(kTopLeft, kTopRight));
    for (std::int16_t k = Calc.TapeTop; k <= kTapeEntries; ++k) {
        const TapeEntry& entry = Calc.Tape[static_cast<std::size_t>(k - 1)];
        PrintAt(k, kVertical + Shown(entry.value, entry.decimal_flag, entry.decimal_count) + " " +
                       entry.operator_char + kVertical);
    }
    PrintAt(kNoTapeShown,
            Calc.TapeTop <= kTapeEntries ? Rule(kTeeLeft, kTeeRight) : Rule(kTopLeft, kTopRight));
    PrintAt(kBottomRow, Rule(kBottomLeft, kBottomRight));
}

void DrawEntryLine() {
    PrintAt(kEntryRow, kVertical + Shown(Calc.EntryValue, Calc.DecimalFlag, Calc.DecimalCount) +
                           "  " + kVertical);
}

void OpenBox() {
    OpenWindow(1, Calc.BoxLeft, kBottomRow,
               static_cast<std::int16_t>(Calc.BoxLeft + kBoxWidth - 1));
}

// Moves the box one column, wrapping from one edge of the screen to the
// other.
void MoveBox(int step) {
    CloseWindow();
    if (step < 0)
        Calc.BoxLeft = Calc.BoxLeft == kLeftmostBox ? kRightmostBox : Calc.BoxLeft - 1;
    else
        Calc.BoxLeft = Calc.BoxLeft == kRightmostBox ? kLeftmostBox : Calc.BoxLeft + 1;
    OpenBox();
    DrawTape();
}

void Operate(char key) {
    switch (ApplyOperation(Calc, key)) {
        case TapeChange::kAppended:
            DrawTape();
            break;
        case TapeChange::kViewCleared:
            CloseWindow();
            OpenBox();
            DrawTape();
            break;
        case TapeChange::kRefused:
            Beep();
            break;
        case TapeChange::kNone:
            break;
    }
}

// Acts on one key; false when the operator accepts or leaves, with the text
// to hand back in result.
bool ActOnKey(std::int16_t key, Text& result) {
    const Text& text = Calc.LastKeyText;
    const char c = text.size() == 1 ? text[0] : '\0';
    if (c >= '0' && c <= '9') {
        if (!EnterDigit(Calc, c - '0')) Beep();
    } else if (c == '.') {
        EnterDecimalPoint(Calc);
    } else if (key == keys::kBackspace) {
        RubOut(Calc);
    } else if (c == '+' || c == '-' || c == '*' || c == '/' || c == '%' || c == 'R' || c == 'C') {
        Operate(c);
    } else if (c == '=' || key == keys::kEnter) {
        if (Calc.EnteringFlag == kTrue) Operate('=');
    } else if (c == 'T') {
        ChangeSign(Calc);
    } else if (key == keys::kLeft || key == keys::kCtrlLeft) {
        MoveBox(-1);
    } else if (key == keys::kRight || key == keys::kCtrlRight) {
        MoveBox(1);
    } else if (c == 'F' || key == keys::kAltF) {
        result = AcceptedText(Calc);
        return false;
    } else if (key == keys::kEsc) {
        result.clear();
        return false;
    }
    return true;
}

}  // namespace

Text Calculator() {
    const bool cursor_was_visible = EnterPopup("+e", "");
    ReadTapeFile(Calc);
    OpenBox();
    DrawTape();

    Text result;
    for (;;) {
        DrawEntryLine();
        std::int16_t key = 0;
        WaitKeyOrClick(key);
        Calc.LastKeyText = CalculatorKeyText(key);
        if (!ActOnKey(key, result)) break;
    }

    CloseWindow();
    WriteTapeFile(Calc);
    LeavePopup(cursor_was_visible);
    return result;
}
