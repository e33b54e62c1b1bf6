// Where a field of the form tables sits and what its flags say; shared by
// the form driver and the form hooks.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Bits of FieldSpec entry 5.
constexpr std::int16_t kFlagStartBlank = 1;   // edit starts blank; blank keeps the value
constexpr std::int16_t kFlagHidden = 2;       // as 1, with masked entry and no display
constexpr std::int16_t kFlagDisplayOnly = 4;  // never edited
constexpr std::int16_t kFlagCursorAtEnd = 8;  // cursor after the text

bool IsDisplayOnly(int form, int field);

// Row of the label and column of the value, relative to the form's window.
std::int16_t FieldRow(int form, int field);
std::int16_t ValueColumn(int form, int field);

// The line width a multi-line field is shown in; 0 for a one-line field
// (a negative width in the file counts as 0).
std::int16_t LineWidth(int form, int field);

// The cells a click selects the field by: label, value rows and
// description area, relative to the form's window.
struct FieldArea {
    int top = 0;
    int left = 0;
    int rows = 0;
    int columns = 0;
};
FieldArea FieldAreaOf(int form, int field);
