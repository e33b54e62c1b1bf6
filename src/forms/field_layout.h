// One field of the form tables as the form driver and the form hooks see
// it: where it sits, how long it is, what its flags say.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Bits of FieldSpec entry kFieldFlags.
constexpr std::int16_t kFlagStartBlank = 1;   // edit starts blank; blank keeps the value
constexpr std::int16_t kFlagHidden = 2;       // as 1, with masked entry and no display
constexpr std::int16_t kFlagDisplayOnly = 4;  // never edited
constexpr std::int16_t kFlagCursorAtEnd = 8;  // cursor after the text

// Check kinds of FieldSpec entry kFieldCheck.
constexpr std::int16_t kCheckNumber = 1;  // the value must pass CheckNumberText

// A field's attributes read from the form tables in one go, so that the
// steps of an edit read them by name instead of looking the form and the
// field up again each time. A copy: the form tables stay the one owner, and
// a view is taken afresh for every field the driver reaches. Its value is
// not part of it (the value changes while the field is edited).
struct FieldView {
    std::int16_t row = 0;           // of the label, relative to the form's window
    std::int16_t label_column = 0;  // relative to the form's window
    std::int16_t value_column = 0;  // label column + label length
    std::int16_t length = 0;        // of the value, as the form file gives it
    // Characters per shown line; 0 for a one-line field (a negative width in
    // the file counts as 0).
    std::int16_t line_width = 0;
    // The area after the value; a negative width in the file counts as 0.
    std::int16_t description_width = 0;
    std::int16_t flags = 0;
    std::int16_t check = 0;
    std::int16_t browse = 0;  // 0 none
    Text label;
    Text options;  // the choice list, empty for a free field

    bool DisplayOnly() const { return (flags & kFlagDisplayOnly) != 0; }
    bool Hidden() const { return (flags & kFlagHidden) != 0; }
    // Flag 1 or 2: the edit starts blank and a blank result keeps the value.
    bool StartsBlank() const { return (flags & (kFlagStartBlank | kFlagHidden)) != 0; }
    bool CursorAtEnd() const { return (flags & kFlagCursorAtEnd) != 0; }
};

// The view of field of form; all zero and empty outside the tables.
FieldView ViewField(int form, int field);

// Flag 4 of the field, without taking a whole view (the driver asks it of
// every field to find the first and last editable ones).
bool IsDisplayOnly(int form, int field);

// The cells a click selects the field by: label, value rows and
// description area, relative to the form's window.
struct FieldArea {
    int top = 0;
    int left = 0;
    int rows = 0;
    int columns = 0;
};
FieldArea FieldAreaOf(const FieldView& view);
