// Small text helpers of the toolkit: one-character texts, zero-padded
// numbers and upper-case folding for code page 850.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// TRUE (-1) when text consists of nothing but the character (an empty text
// too), else FALSE (0).
std::int16_t IsAllChar(const Text& text, std::int16_t character);

// The whole number as decimal digits, left-padded with "0" to width; only the
// rightmost width digits remain when it has more. The sign is dropped.
Text ZeroPadNumber(double value, std::int16_t width);

// Selects FoldUpper's table: FALSE keeps accents, TRUE strips them.
extern std::int16_t FoldAccents;

// Upper-case for code page 850 (codes 64..237 through the table chosen by
// FoldAccents; others unchanged).
Text FoldUpper(const Text& text);
