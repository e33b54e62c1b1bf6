// The calculator's tape file, TerminalDir + "NUVCALC.TMP": the whole
// calculator state, kept between openings and shared by the programs that
// run on the same terminal directory.
//
// Text lines ending in CR LF, fields separated by commas, numbers in decimal
// with up to 15 significant digits, texts in double quotes:
//   1: BoxLeft, TapeTop, EntryValue, RunningTotal
//   2: ClearedFlag, EnteringFlag, DecimalFlag, DecimalCount
//   3: "LastKeyText","PendingOperator"
//   4..25: tape entry 1..22: value, decimal flag, decimal count, "operator"
#pragma once

#include "app/basic_types.h"
#include "popups/calculator_state.h"

Text TapeFilePath();

// Resets state to the defaults and reads the tape file over them, creating
// the file empty when it is missing. Missing lines keep their defaults; a
// damaged file is read as far as it goes and every value is brought into
// range (box on the screen, flags -1 or 0, counts 0..15, finite numbers,
// at most 22 entries), so the calculator always opens.
void ReadTapeFile(CalculatorState& state);

// Rewrites the tape file from scratch. A file that cannot be written is
// left as it was.
void WriteTapeFile(const CalculatorState& state);
