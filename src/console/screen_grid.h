// The in-memory screen behind the console operations: the cells, the cursor
// and the current colours. Only console.cpp changes it; the terminal layer
// and the virtual console read it to show or capture the screen.
#pragma once

#include <cstdint>

struct ScreenCell {
    std::uint8_t character = ' ';   // code page 850
    std::uint8_t attribute = 0x07;  // background x 16 + foreground
    bool operator==(const ScreenCell&) const = default;
};

constexpr int kScreenRows = 25;
constexpr int kScreenColumns = 80;

struct ScreenGrid {
    ScreenCell cells[kScreenRows * kScreenColumns];
    std::int16_t cursor_row = 1;
    std::int16_t cursor_column = 1;
    // Set after the bottom-right cell was written: the screen scrolls only
    // when more output follows.
    bool wrap_pending = false;
    std::int16_t cursor_size = 25;
    bool cursor_visible = false;
    std::uint8_t attribute = 0x07;

    const ScreenCell& At(int row, int column) const {
        return cells[(row - 1) * kScreenColumns + (column - 1)];
    }
};

// The one screen of the process.
const ScreenGrid& Screen();

// Blank cells in attribute 0x07, cursor at row 1, column 1, hidden, size 25,
// colours 7 on 0.
void ResetScreenGrid();

// Which device the console operations reach. kMemory: no terminal (before
// StartConsole, or when standard output is not a terminal); kVirtual: the
// test console; kTerminal: a real terminal.
enum class ConsoleDevice { kMemory, kVirtual, kTerminal };
ConsoleDevice CurrentConsoleDevice();
void SetConsoleDevice(ConsoleDevice device);
