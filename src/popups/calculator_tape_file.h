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
//
// It is a private file of the terminal (app/safe_files.h): a link, another
// user's file or a file with other names standing at its path is never read
// or written through.
#pragma once

#include <cstddef>

#include "app/basic_types.h"
#include "popups/calculator_state.h"

// A tape is some 1 KB; a file beyond 64 KiB is no tape and is not read.
constexpr std::size_t kMaxTapeFileBytes = 64 * 1024;

Text TapeFilePath();

// Resets state to the defaults and reads the tape file over them, creating
// the file empty (mode 0600) when it is missing. Missing lines keep their
// defaults; a damaged file is read as far as it goes and every value is
// brought into range (box on the screen, flags -1 or 0, counts 0..15, finite
// numbers, at most 22 entries), so the calculator always opens. A file that
// is not the terminal's own, or longer than kMaxTapeFileBytes, gives the
// defaults.
void ReadTapeFile(CalculatorState& state);

// Rewrites the tape file from scratch: the new tape goes to a new file that
// then replaces the old one, so a tape that cannot be written (a full disk)
// leaves the old tape whole.
void WriteTapeFile(const CalculatorState& state);
