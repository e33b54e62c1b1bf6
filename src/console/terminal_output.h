// Screen grid to terminal bytes: a pure renderer that keeps what the
// terminal shows and appends only what must change, so it can be driven into
// a string for tests and benchmarks.
//
// Colours: the 16 PC colours in PC order (1 blue, 4 red) become ANSI colour
// numbers; bright colours use the aixterm codes 90-97/100-107 on terminals
// with 16 colours or more, bold (foreground) and blink (background) on
// 8-colour terminals. Every attribute change sends a complete SGR (reset
// first). The cursor: hidden while cells are drawn, then placed, shown or
// hidden, with its shape (underline below 50 percent, block from 50) where
// the terminal can change it.
#pragma once

#include <cstdint>
#include <string>

#include "console/screen_grid.h"

struct TerminalCapabilities {
    bool sixteen_colours = true;  // aixterm bright colours
    bool cursor_shape = false;    // DECSCUSR (CSI n SP q)
};

// What the terminal shows. valid false: unknown (start, resume, after the
// size notice), and the next update redraws every cell.
struct ShownScreen {
    bool valid = false;
    ScreenCell cells[kScreenRows * kScreenColumns];
    std::int16_t cursor_row = 0;
    std::int16_t cursor_column = 0;
    bool cursor_visible = true;  // terminals start with the cursor shown
    bool cursor_block = false;
    bool shape_known = false;
};

// Appends the bytes that make the terminal show `wanted` and records it in
// `shown`. Nothing is appended when nothing changed.
void RenderScreenUpdate(const ScreenGrid& wanted, const TerminalCapabilities& capabilities,
                        ShownScreen& shown, std::string& out);

// The SGR sequence for a PC attribute byte.
std::string AttributeSequence(std::uint8_t attribute, const TerminalCapabilities& capabilities);

// Appends a notice asking for a larger window, for a terminal of rows x
// columns smaller than the screen, and marks `shown` unknown.
void RenderSizeNotice(int rows, int columns, ShownScreen& shown, std::string& out);
