// Dates: differences, weekdays and date texts.
//
// A date travels as a packed date: the packed form of yyyymmdd, 4 bytes
// (all zero digits = no date). Nothing here checks that a date exists;
// impossible dates are computed digit by digit. Years before 1582 follow the
// Julian leap rule, from 1582 on the Gregorian one; the days removed in
// October 1582 are not removed. Weekdays run 1 = Monday .. 7 = Sunday.
//
// The short forms use DatCaracter (separator) and DatOrdre (order of the
// letters D day, M month, A year): "DatCaracter" and "DatOrdre" in [Usuari]
// of NUVROOT + "Vesk.ini", read on the first FormatDate of the run, cut or
// blank-padded to 1 and 3 characters; a blank separator means "/" and a
// blank order "DMA". Month names and connectors follow LanguageCode ("SPA",
// "GLG", "OCI", anything else Catalan).
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// first to second (in either order) in unit "D" days, "M" months (days
// ignored) or "A" whole years; the unit's first letter in either case, any
// other unit gives 0. A packed text that is not 4 bytes is read as if cut or
// padded with zero digits on the right.
std::int32_t DateDifference(const Text& first, const Text& second, const Text& unit);

// True for a leap year: every fourth year before 1582 (the Julian rule),
// from 1582 on the Gregorian rule.
bool IsLeapYear(int year);

// The days of month 1..12 of the year: 31, 28 or 29, 31, 30, ...; any other
// month number gives 30 or 31.
int MonthLength(int month, int year);

// Weekday of the date, 1 = Monday .. 7 = Sunday: the Julian calendar before
// 15 October 1582, the Gregorian one from then on.
std::int16_t DayOfWeek(const Text& date);

// The date as text:
//   mode -1 (or below): "yyyy-mm-dd";
//   mode 0: the parts named by selector (letters d, m, a in either case) in
//     DatOrdre order joined by DatCaracter, day and month without leading
//     zeros, blank-padded or cut to a fixed width: the selector's length - 1,
//     plus mode + 2 for M, 4 for A, 2 for D (10 for "dma");
//   mode 1: as mode 0 with the month as the first 3 letters of its name;
//   mode 2 or more: the long form, parts joined by the language's
//     connectors, the month's full name, no padding ("5 d'abril del 2001").
// Month and day both 0 give no parts (blanks in modes 0 and 1).
Text FormatDate(const Text& date, std::int16_t mode, const Text& selector);

// Forgets the loaded DatCaracter and DatOrdre so that the next FormatDate
// reads Vesk.ini again. For tests; the program itself never reloads them.
void ResetDateSettings();
