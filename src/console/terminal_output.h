// Screen grid to terminal bytes: a pure renderer that keeps what the
// terminal shows and appends only what must change, so it can be driven into
// a string for tests and benchmarks.
//
// Colours: the 16 PC colours in PC order (1 blue, 4 red) become ANSI colour
// numbers; bright colours use the aixterm codes 90-97/100-107 on terminals
// with 16 colours or more, bold (foreground) and blink (background) on
// 8-colour terminals. Every attribute change sends a complete SGR (reset
// first). The cursor: hidden while cells are drawn, then placed, shown or
// hidden, with its shape where the terminal can change it (CursorShapeFor).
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
    int cursor_shape = 0;        // DECSCUSR number last sent; 0: not sent yet
};

// The terminal cursor shape (DECSCUSR number) for a cursor size in percent
// of the cell: a full-height cursor (75 and up, overwrite mode) is a steady
// block, a half-height one (50 to 74, insert mode) a steady bar standing
// between two characters, a lower one a steady underline.
int CursorShapeFor(std::int16_t size);

// What the program sends when it takes the terminal over, after the
// alternate screen (`enter_screen`): mouse reports, and Meta and Alt sent as
// an Esc prefix so that Alt+letter keys arrive as such under xterm's
// default eight-bit Meta.
std::string TakeOverSequence(const std::string& enter_screen);
// What gives the terminal back, whatever the program changed: mouse and
// Meta modes off, colours reset, the terminal's own cursor shape (where the
// program may have changed it), the cursor shown, and `leave_screen`.
std::string GiveBackSequence(const TerminalCapabilities& capabilities,
                             const std::string& leave_screen);

// Appends the bytes that make the terminal show `wanted` and records it in
// `shown`. Nothing is appended when nothing changed.
void RenderScreenUpdate(const ScreenGrid& wanted, const TerminalCapabilities& capabilities,
                        ShownScreen& shown, std::string& out);

// The SGR sequence for a PC attribute byte.
std::string AttributeSequence(std::uint8_t attribute, const TerminalCapabilities& capabilities);

// Appends a notice asking for a larger window, for a terminal of rows x
// columns smaller than the screen, and marks `shown` unknown. The notice is
// `too_small` followed by "columns x rows." on its first line and
// `size_needed` on the next, both code page 850 texts, cut to the width.
void RenderSizeNotice(int rows, int columns, const std::string& too_small,
                      const std::string& size_needed, ShownScreen& shown, std::string& out);

// Asks the terminal to grow to at least 80 x 25 (xterm's window operation
// CSI 8 ; rows ; columns t), keeping a larger dimension as it is.
std::string ResizeRequest(int rows, int columns);
