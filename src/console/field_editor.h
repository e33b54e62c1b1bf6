// The field editor: edits one fixed-length field in place until a key of the
// exit-key set arrives.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Edits text (length never changes) at row, column of the current window,
// width characters per screen row (0: the whole text on one row). On return
// key holds the ending key after the exit conversions, position the cursor
// place (1..length+1); the colour scheme is "h".
void EditField(std::int16_t& row, std::int16_t& column, std::int16_t& width, Text& text,
               std::int16_t& position, std::int16_t& key);
