// Packed decimal texts: digit texts packed two digits to a byte, each byte
// 128 + the two-digit value. Packed texts of equal length compare byte by
// byte in digit order. Pure functions, no errors.
#pragma once

#include "app/basic_types.h"

// (n + 1) / 2 bytes for an argument of n characters: the trimmed digits
// right-aligned in a field of n, blanks and other non-digits as 0.
Text PackDigits(const Text& digits);

// Two digits per byte: (byte AND 127) as two decimal digits.
Text UnpackDigits(const Text& packed);
