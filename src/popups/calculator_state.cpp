#include "popups/calculator_state.h"

#include <cmath>
#include <cstdio>

#include "console/text_helpers.h"

namespace {

// Integer digits a normalised value keeps at most, decimals included.
constexpr int kSignificantDigits = 15;

double PowerOfTen(int exponent) {
    return std::pow(10.0, exponent);
}

// -0 would be written to the tape file as "-0".
double WithoutNegativeZero(double value) {
    return value == 0 ? 0.0 : value;
}

// Limits the entry to 15 significant digits and sets its decimal count:
// scaling by 10 until the value is whole (or the digits run out), rounding
// what is left of the fraction, and dropping trailing zero decimals. This
// turns 1.1 x 3 (3.3000000000000003) back into 3.3. The integer digits of a
// negative value are counted too: counted as none, it would keep up to 15
// decimals beyond them and show the noise digits of the double.
void NormaliseEntry(CalculatorState& state) {
    int integer_digits = 0;
    for (double rest = std::fabs(state.EntryValue); std::trunc(rest) > 0; rest /= 10)
        ++integer_digits;

    int decimals = 0;
    double scaled = state.EntryValue;
    while (scaled != std::trunc(scaled) && decimals + integer_digits < kSignificantDigits) {
        scaled *= 10;
        ++decimals;
    }
    scaled = std::nearbyint(scaled);  // halves to the even neighbour
    while (decimals > 0 && scaled / 10 == std::trunc(scaled / 10)) {
        scaled /= 10;
        --decimals;
    }
    state.EntryValue = WithoutNegativeZero(scaled / PowerOfTen(decimals));
    state.DecimalCount = static_cast<std::int16_t>(decimals);
    state.DecimalFlag = decimals > 0 ? kTrue : kFalse;
}

void AppendToTape(CalculatorState& state, char operator_char) {
    if (state.TapeTop > kHighestTapeTop) --state.TapeTop;
    for (int k = 0; k + 1 < kTapeEntries; ++k) state.Tape[k] = state.Tape[k + 1];
    state.Tape[kTapeEntries - 1] = {state.EntryValue, state.DecimalFlag, state.DecimalCount,
                                    operator_char};
}

void StartNumberIfNeeded(CalculatorState& state) {
    if (state.EnteringFlag != kFalse) return;
    state.EntryValue = 0;
    state.DecimalFlag = kFalse;
    state.DecimalCount = 0;
}

TapeChange Clear(CalculatorState& state) {
    if (state.EnteringFlag == kTrue) {  // clear entry
        state.EnteringFlag = kFalse;
        state.EntryValue = state.RunningTotal;
        state.DecimalFlag = kFalse;
        state.DecimalCount = 0;
        state.LastKeyText = state.PendingOperator;
        return TapeChange::kNone;
    }
    if (state.ClearedFlag == kFalse) {  // all clear; the pending operator stays
        state.EntryValue = 0;
        state.RunningTotal = 0;
        state.DecimalFlag = kFalse;
        state.DecimalCount = 0;
        state.LastKeyText.clear();
        state.ClearedFlag = kTrue;
        return TapeChange::kNone;
    }
    state.TapeTop = kNoTapeShown;  // the entries stay in the tape
    return TapeChange::kViewCleared;
}

// Rounds the entry to hundredths, halves to the even neighbour, by
// magnitude so that a negative value rounds like its positive twin (-2.678
// gives -2.68; rounding the signed value up would cut every negative one
// toward zero).
TapeChange RoundToHundredths(CalculatorState& state) {
    const double hundredths = std::fabs(state.EntryValue) * 100;
    if (!std::isfinite(hundredths)) return TapeChange::kRefused;
    double whole = std::trunc(hundredths);
    const double fraction = hundredths - whole;
    if (fraction > 0.5 || (fraction == 0.5 && std::fmod(whole, 2) == 1)) whole += 1;
    state.EntryValue = WithoutNegativeZero(std::copysign(whole, state.EntryValue) / 100);
    state.RunningTotal = state.EntryValue;
    state.DecimalFlag = kTrue;
    state.DecimalCount = 2;
    AppendToTape(state, 'R');
    return TapeChange::kAppended;
}

TapeChange Percent(CalculatorState& state) {
    const bool of_total = state.PendingOperator == "+" || state.PendingOperator == "-";
    const double result =
        of_total ? state.RunningTotal / 100 * state.EntryValue : state.EntryValue / 100;
    if (!std::isfinite(result)) return TapeChange::kRefused;
    AppendToTape(state, '%');
    state.EntryValue = result;
    NormaliseEntry(state);
    return TapeChange::kAppended;
}

TapeChange Arithmetic(CalculatorState& state, char key) {
    const double entry = state.EntryValue;
    double total = state.RunningTotal;
    const Text& pending = state.PendingOperator;
    if (pending == "+")
        total = entry + total;
    else if (pending == "-")
        total = total - entry;
    else if (pending == "*")
        total = entry * total;
    else if (pending == "/") {
        if (entry == 0) return TapeChange::kRefused;
        total = total / entry;
    } else
        total = entry;
    if (!std::isfinite(total)) return TapeChange::kRefused;

    state.RunningTotal = WithoutNegativeZero(total);
    AppendToTape(state, key);
    state.EntryValue = state.RunningTotal;
    NormaliseEntry(state);
    state.EnteringFlag = kFalse;
    if (key == '=') {
        AppendToTape(state, ' ');
        state.PendingOperator.clear();
    } else {
        state.PendingOperator = Text(1, key);
    }
    state.ClearedFlag = kFalse;
    return TapeChange::kAppended;
}

}  // namespace

Text CalculatorKeyText(std::int16_t key) {
    if (key >= 1 && key <= 255) return FoldUpper(Text(1, static_cast<char>(key)));
    const auto code = static_cast<std::uint16_t>(key);
    return {static_cast<char>(code & 0xFF), static_cast<char>(code >> 8)};
}

bool EnterDigit(CalculatorState& state, int digit) {
    CalculatorState next = state;
    StartNumberIfNeeded(next);
    if (next.DecimalFlag == kFalse) {
        next.EntryValue = 10 * next.EntryValue + digit;
    } else {
        if (next.DecimalCount >= kMostDecimals) return false;
        ++next.DecimalCount;
        next.EntryValue += digit / PowerOfTen(next.DecimalCount);
    }
    if (!std::isfinite(next.EntryValue)) return false;
    next.EnteringFlag = kTrue;
    state = next;
    return true;
}

void EnterDecimalPoint(CalculatorState& state) {
    StartNumberIfNeeded(state);
    if (state.DecimalFlag == kFalse) {
        state.DecimalFlag = kTrue;
        state.DecimalCount = 0;
    }
    state.EnteringFlag = kTrue;
}

void RubOut(CalculatorState& state) {
    if (state.DecimalFlag == kFalse) {
        state.EntryValue = std::trunc(state.EntryValue / 10);
    } else if (--state.DecimalCount < 0) {
        state.DecimalFlag = kFalse;
        state.DecimalCount = 0;
    } else {
        const double scale = PowerOfTen(state.DecimalCount);
        state.EntryValue = std::trunc(state.EntryValue * scale) / scale;
    }
    state.EntryValue = WithoutNegativeZero(state.EntryValue);
    if (state.EntryValue == 0) state.EnteringFlag = kFalse;
}

void ChangeSign(CalculatorState& state) {
    state.EntryValue = WithoutNegativeZero(-state.EntryValue);
}

TapeChange ApplyOperation(CalculatorState& state, char key) {
    switch (key) {
        case 'C':
            return Clear(state);
        case 'R':
            return RoundToHundredths(state);
        case '%':
            return Percent(state);
        case '+':
        case '-':
        case '*':
        case '/':
        case '=':
            return Arithmetic(state, key);
        default:
            return TapeChange::kNone;
    }
}

Text AcceptedText(const CalculatorState& state) {
    const int decimals = state.DecimalCount >= 2 ? state.DecimalCount : 2;
    const double value = state.EnteringFlag == kTrue ? state.EntryValue : state.RunningTotal;
    const double scaled = std::nearbyint(PowerOfTen(decimals) * value);
    if (!std::isfinite(scaled)) return {};

    char buffer[400];
    std::snprintf(buffer, sizeof buffer, "%.0f", std::fabs(scaled));
    Text digits = buffer;
    // Enough digits for every place after the point: 0.00001 gives ".001".
    const std::size_t after_point = static_cast<std::size_t>(decimals - 2);
    if (digits.size() < after_point) digits.insert(0, after_point - digits.size(), '0');

    Text text = scaled < 0 ? "-" : "";
    text += digits.substr(0, digits.size() - after_point);
    if (after_point > 0) text += "." + digits.substr(digits.size() - after_point);
    return text;
}

Text DisplayMask(std::int16_t decimal_flag, std::int16_t decimal_count) {
    Text mask = "Z,ZZZ,ZZZ,ZZZ,ZZZ,ZZ9";
    if (decimal_flag == kTrue) mask += '.';
    if (decimal_count > 0) mask.append(static_cast<std::size_t>(decimal_count), '9');
    return "-" + mask.substr(mask.size() - 21);
}
