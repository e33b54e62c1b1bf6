// Codes and numbers typed on a form: the dotted code that becomes a packed
// record key, and the check of a typed number.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Packs a code of groups separated by ".". Each group's numeric value
// (leading blanks skipped, read up to the first character that cannot
// continue the number; non-numeric text is 0) is written without sign in a
// fixed number of digits, zero-padded on the left and losing its leading
// digits when longer: 6 for the first group of a 6-character code without
// dots or an 11-character code with at most one dot, 4 otherwise; a blank or
// empty remainder after the last dot is no group. Returns PackDigits of the
// digits: "0005" for "05  ", "0000" for "0  5", "00120003" for "12.3".
Text CodeToPacked(const Text& code);

// 0 when text is an acceptable number, -1 otherwise. Digits and blanks are
// always accepted; allowed may hold "." (one decimal point) and "-" or "+"
// (one sign, before any digit or point). With an empty allowed text only
// digits and blanks pass.
std::int16_t CheckNumberText(const Text& text, const Text& allowed);
