// Message boxes and the word-wrap and alignment routine behind them.
// Implemented by message_box.cpp and text_wrap.cpp (WrapText).
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Wraps text (in place) into lines of width characters concatenated without
// separator, aligned by the alignment letter ("E", "L", "I", "N", "D", "R",
// "C", "A", "B").
void WrapText(Text& text, std::int16_t indent, std::int16_t width, const Text& alignment);

// Replaces text by its wrapped form (width 76) and shows it in a reverse
// framed box centred on the row. Returns with the box's window open (the
// caller closes it with CloseWindow) and the colour scheme as before.
void ShowMessageBox(std::int16_t row, Text& text);
