// Colour schemes and the current-window record.
//
// Schemes 0..4 of ColourTable: 0 highlight, 1 normal, 2 reverse, 3 reverse
// normal, 4 input. SetColourScheme selects one by code letters ("n", "h",
// "r", "rh", "u") and pushes ("+") or pops ("-") the scheme stack.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Upper-cases code in place, then selects (and pushes or pops) a scheme. An
// empty or all-blank code changes nothing. A pop from an empty stack selects
// scheme 0.
void SetColourScheme(Text& code);
// For literal codes: the upper-cased copy is dropped.
void SetColourScheme(const char* code);

extern std::int16_t CurrentScheme;
extern Text SchemeStack;  // one byte per pushed scheme, last pushed at the end

// The innermost open window; written only by the window module.
extern std::int16_t WinDepth;  // 0: no window open, positions are absolute
extern std::int16_t WinTop;
extern std::int16_t WinLeft;
extern std::int16_t WinBottom;
extern std::int16_t WinRight;

// Cursor placement relative to the current window: (1, 1) is the first cell
// inside the frame, row or column 0 the frame itself.
void LocateInWindow(std::int16_t row, std::int16_t column);
std::int16_t WindowInnerTop();
std::int16_t WindowInnerLeft();
std::int16_t WindowInnerRight();
