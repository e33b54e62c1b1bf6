// Property: a calculator tape file of any bytes reads as a state within
// range (box on the screen, flags -1 or 0, counts 0..15, finite numbers, a
// known pending operator, printable tape operators); what is written from a
// state reads back the same (round trip: numbers to their 15 significant
// digits at the first writing, exactly from then on). The calculator opened
// on such a tape under any keys ends on Esc or F (no hang), hands back a
// number or nothing, leaves the screen as it found it and leaves a tape
// file that again reads back the same. No crash.
//
// Input: a count n, n key bytes, then the tape file's bytes.
#include <cmath>
#include <cstdint>
#include <string>

#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"
#include "console/virtual_console.h"
#include "fuzz_support.h"
#include "popups/calculator.h"
#include "popups/calculator_tape_file.h"

namespace {

void CheckInRange(const CalculatorState& s) {
    auto flag = [](std::int16_t f) { return f == kTrue || f == kFalse; };
    FUZZ_CHECK(s.BoxLeft >= kLeftmostBox && s.BoxLeft <= kRightmostBox, "BoxLeft");
    FUZZ_CHECK(s.TapeTop >= kHighestTapeTop && s.TapeTop <= kNoTapeShown, "TapeTop");
    FUZZ_CHECK(std::isfinite(s.EntryValue) && std::isfinite(s.RunningTotal), "numbers");
    FUZZ_CHECK(flag(s.ClearedFlag) && flag(s.EnteringFlag) && flag(s.DecimalFlag), "flags");
    FUZZ_CHECK(s.DecimalCount >= 0 && s.DecimalCount <= kMostDecimals, "DecimalCount");
    FUZZ_CHECK(s.PendingOperator.empty() || s.PendingOperator == "+" || s.PendingOperator == "-" ||
                   s.PendingOperator == "*" || s.PendingOperator == "/",
               "PendingOperator [" + s.PendingOperator + "]");
    for (const TapeEntry& entry : s.Tape) {
        FUZZ_CHECK(std::isfinite(entry.value) && flag(entry.decimal_flag), "tape entry");
        FUZZ_CHECK(entry.decimal_count >= 0 && entry.decimal_count <= kMostDecimals,
                   "tape decimal count");
        FUZZ_CHECK(static_cast<unsigned char>(entry.operator_char) >= 32, "tape operator");
    }
}

bool Near(double a, double b) {
    return a == b || std::fabs(a - b) <= 1e-14 * std::fmax(std::fabs(a), std::fabs(b));
}

// Equal, numbers either exactly or to their 15 significant digits.
bool SameState(const CalculatorState& a, const CalculatorState& b, bool exactly) {
    auto same = [exactly](double x, double y) { return exactly ? x == y : Near(x, y); };
    bool equal = a.BoxLeft == b.BoxLeft && a.TapeTop == b.TapeTop &&
                 same(a.EntryValue, b.EntryValue) && same(a.RunningTotal, b.RunningTotal) &&
                 a.ClearedFlag == b.ClearedFlag && a.EnteringFlag == b.EnteringFlag &&
                 a.DecimalFlag == b.DecimalFlag && a.DecimalCount == b.DecimalCount &&
                 a.LastKeyText == b.LastKeyText && a.PendingOperator == b.PendingOperator;
    for (int k = 0; k < kTapeEntries; ++k) {
        const TapeEntry &x = a.Tape[k], &y = b.Tape[k];
        equal = equal && same(x.value, y.value) && x.decimal_flag == y.decimal_flag &&
                x.decimal_count == y.decimal_count && x.operator_char == y.operator_char;
    }
    return equal;
}

// Reads the tape file, checks the state, and checks that writing it back
// and reading it again gives the same state.
CalculatorState CheckTapeFile() {
    CalculatorState first;
    ReadTapeFile(first);
    CheckInRange(first);
    WriteTapeFile(first);
    CalculatorState second;
    ReadTapeFile(second);
    FUZZ_CHECK(SameState(first, second, false),
               "a tape written does not read back: " + fuzz::ReadFile(TapeFilePath()));
    WriteTapeFile(second);
    CalculatorState third;
    ReadTapeFile(third);
    FUZZ_CHECK(SameState(second, third, true),
               "a tape written twice does not read back: " + fuzz::ReadFile(TapeFilePath()));
    return third;
}

KeyCode PickKey(std::uint8_t byte) {
    static const char kTyped[] = "0123456789.+-*/=%RC\b\r";
    static const KeyCode kMoves[] = {keys::kLeft, keys::kRight, keys::kUp,    keys::kDown,
                                     keys::kHome, keys::kEnd,   keys::kDelete};
    if (byte == 0xFF) return keys::kEsc;
    if (byte == 0xFE) return 'F';
    if (byte >= 0xF0) return kMoves[byte % 7];
    return static_cast<KeyCode>(static_cast<unsigned char>(kTyped[byte % (sizeof kTyped - 1)]));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::string script = input.Bytes(input.Byte());
    const std::string tape = input.Rest();

    TerminalDir = fuzz::ScratchPath();
    TempDir = TerminalDir;
    fuzz::WriteFile(TapeFilePath(), tape);
    CheckTapeFile();

    fuzz::WriteFile(TapeFilePath(), tape);
    StartVirtualConsole();
    for (int s = 0; s < 5; ++s) {
        ColourTable[0][s] = static_cast<std::int16_t>(s + 1);
        ColourTable[1][s] = static_cast<std::int16_t>(8 + s);
    }
    SetColourScheme("n");
    ClearScreen();
    const std::string before = ScreenUtf8();
    for (char byte : script) QueueKeys({PickKey(static_cast<std::uint8_t>(byte))});
    QueueKeys({keys::kEsc});
    const Text result = Calculator();
    FlushInput();
    FUZZ_CHECK(result.empty() || result.find_first_not_of("-0123456789.") == Text::npos,
               "result [" + result + "]");
    FUZZ_CHECK(ScreenUtf8() == before, "the calculator left the screen changed");
    FUZZ_CHECK(WinDepth == 0, "a window left open");
    CheckTapeFile();
    return 0;
}
