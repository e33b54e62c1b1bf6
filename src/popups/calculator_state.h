// The calculator's state and arithmetic: an adding machine with an entry
// line, a running total, a pending operator and a paper tape of 22 entries
// (entry 22 the newest). Operations apply strictly in the order typed.
//
// Nothing here draws; each operation reports how the tape changed so the
// screen can follow.
#pragma once

#include <array>
#include <cstdint>

#include "app/basic_types.h"

constexpr int kTapeEntries = 22;
constexpr std::int16_t kNoTapeShown = 23;  // TapeTop when no entry is shown
constexpr std::int16_t kHighestTapeTop = 2;
constexpr std::int16_t kBoxWidth = 26;
constexpr std::int16_t kLeftmostBox = 1;
constexpr std::int16_t kRightmostBox = 55;  // the box then ends in column 80

struct TapeEntry {
    double value = 0;
    std::int16_t decimal_flag = kFalse;
    std::int16_t decimal_count = 0;
    char operator_char = ' ';  // blank for a result line
};

struct CalculatorState {
    std::int16_t BoxLeft = kLeftmostBox;
    std::int16_t TapeTop = kNoTapeShown;  // oldest entry shown
    double EntryValue = 0;
    double RunningTotal = 0;
    std::int16_t ClearedFlag = kTrue;
    std::int16_t EnteringFlag = kFalse;
    std::int16_t DecimalFlag = kFalse;
    std::int16_t DecimalCount = 0;
    Text LastKeyText;
    Text PendingOperator;                        // "+", "-", "*", "/" or empty
    std::array<TapeEntry, kTapeEntries> Tape{};  // Tape[21] is entry 22
};

enum class TapeChange { kNone, kAppended, kViewCleared, kRefused };

// The key text of a key code: codes 1..255 one upper-cased character, other
// codes two bytes, low byte first.
Text CalculatorKeyText(std::int16_t key);

// The most decimals an entry holds; a double carries no more.
constexpr std::int16_t kMostDecimals = 15;

// Appends a digit (0..9) to the entry, starting a new number first when
// none is being typed. False, with nothing changed, for a digit the entry
// cannot hold (beyond kMostDecimals decimals, or past the largest number).
bool EnterDigit(CalculatorState& state, int digit);
void EnterDecimalPoint(CalculatorState& state);
void RubOut(CalculatorState& state);
// The entry changes sign; nothing else changes.
void ChangeSign(CalculatorState& state);

// One of "+", "-", "*", "/", "=", "%", "R", "C". kRefused (nothing changed)
// when the result would be a division by zero or not a finite number.
TapeChange ApplyOperation(CalculatorState& state, char key);

// The number handed back on accepting: the entry while it is being typed,
// else the running total, written in hundredths ("800" for 8, "512.5" for
// 5.125); a negative number carries a leading "-".
Text AcceptedText(const CalculatorState& state);

// The 22-character edit mask of a number with the decimal flag and count.
Text DisplayMask(std::int16_t decimal_flag, std::int16_t decimal_count);
