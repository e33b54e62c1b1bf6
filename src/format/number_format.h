// Numbers and money amounts through edit masks. Implemented by
// number_format.cpp and amount_format.cpp (FormatAmount).
//
// A mask is a text of placeholders and literals: "9" a digit (0 when empty),
// "Z"/"z" a digit (blank when empty, trailing zero decimals blanked), "*" a
// digit ("*" when empty), "." the decimal point, "," a thousands separator,
// "-" a sign position (blank or "-"), "+" a sign position ("+" or "-"); any
// other character is copied. The result always has the mask's length, so a
// mask also fixes the width of a screen column.
//
// The decimal point and thousands separator written are DecCaracter and
// MilCaracter: the first character of "DecCaracter" and "MilCaracter" in
// [Usuari] of NUVROOT + "Vesk.ini", "'" and "." when absent or blank. They are
// read on the first format of the run and kept.
#pragma once

#include <cstddef>

#include "app/basic_types.h"

// value through mask. Digits are rounded to the mask's decimal positions,
// halves to the even neighbour on the exact value of the double. With no
// sign position a negative number takes a floating "-" in the first place
// left of its digits that is a "Z", "*", "," or integer "9", that "9"
// losing its zero ("ZZ9.99" with -0.5 gives "  -'50"); when the mask has no
// such place the plain number is shown, so the minus is never lost.
// A number that does not fit is shown plain ("-", integer digits,
// DecCaracter, decimals) right-aligned in the mask's width, its decimals cut
// as needed; when even the integer part does not fit, or the value is NaN or
// infinite, the result is a row of "!". A value that rounds to zero is shown
// as zero without a minus (not as a lone "-" where its "9" would be).
// Never fails.
Text FormatNumber(const Text& mask, double value);

// amount, in hundredths of the currency unit, in the currency in force
// (CurrencyCurrent): "P" shows amount / 100 x 166.386 (the factor as a
// single-precision constant) with the mask's own decimals; any other
// currency shows amount / 100 with two more decimals than the mask has.
// The mask is first normalised: only its length, decimal count, sign kind
// and place, thousands separators, fill ("Z" or "*") and forced last digit
// ("9" before the point, or a non-zero amount) are kept. Never fails.
Text FormatAmount(const Text& mask, double amount);

// amount as FormatAmount shows it through mask when that shows it whole:
// every digit, with the thousands separators the mask asks for. Otherwise
// the amount with room enough, without leading fill (so a caller writes it
// from the column's start and lets it run on to the right), in at most
// max_width characters: with the separators when they fit, else without;
// all the decimals the currency shows in either case. The empty text when
// not even that fits.
Text FormatWholeAmount(const Text& mask, double amount, std::size_t max_width);

// Forgets the loaded separators so that the next format reads Vesk.ini
// again. For tests; the program itself never reloads them.
void ResetNumberSettings();
