// The console operations on the in-memory screen grid.
#include "console/console.h"

#include <algorithm>
#include <cstdlib>

#include "console/screen_grid.h"

namespace {

ScreenGrid grid;
ConsoleDevice device = ConsoleDevice::kMemory;

// Row-major and unchecked: callers keep row and column 1-based within the screen. (1, 1) is index
// 0 and (2, 1) is index 80.
ScreenCell& CellAt(int row, int column) {
    return grid.cells[(row - 1) * kScreenColumns + (column - 1)];
}

// Moves every row of the screen up one, the new bottom row blank.
void ScrollScreenUp() {
    ScrollRect(1, 1, kScreenRows, kScreenColumns, 1);
}

void PutCharacter(std::uint8_t character) {
    // A wrap left at the bottom-right scrolls only now that another character comes, and that
    // character lands at column 1 of the bottom row.
    if (grid.wrap_pending) {
        ScrollScreenUp();
        grid.cursor_row = kScreenRows;
        grid.cursor_column = 1;
        grid.wrap_pending = false;
    }
    // The cell keeps the attribute current at this write; later colour changes do not touch it.
    CellAt(grid.cursor_row, grid.cursor_column) = {character, grid.attribute};
    if (grid.cursor_column < kScreenColumns) {
        ++grid.cursor_column;
    } else if (grid.cursor_row < kScreenRows) {
        ++grid.cursor_row;
        grid.cursor_column = 1;
    } else {
        grid.wrap_pending = true;  // bottom-right: wait for more output
    }
}

}  // namespace

// A read-only view of the grid; ResetScreenGrid changes its contents in place.
const ScreenGrid& Screen() {
    return grid;
}

void ResetScreenGrid() {
    grid = ScreenGrid{};
}

ConsoleDevice CurrentConsoleDevice() {
    return device;
}
void SetConsoleDevice(ConsoleDevice new_device) {
    device = new_device;
}

void MoveCursor(std::int16_t row, std::int16_t column) {
    const bool row_inside = row >= 1 && row <= kScreenRows;
    const bool column_inside = column >= 1 && column <= kScreenColumns;
    // One coordinate inside is enough to move the cursor and to cancel a pending wrap.
    if (!row_inside && !column_inside) return;  // nothing moves, a pending wrap included
    if (row_inside) grid.cursor_row = row;
    if (column_inside) grid.cursor_column = column;
    grid.wrap_pending = false;
}

void WriteText(const Text& text) {
    for (char c : text) PutCharacter(static_cast<std::uint8_t>(c));
}

void WriteBlanks(std::int16_t count) {
    for (int i = 0; i < count; ++i) PutCharacter(' ');
}

void NewLine() {
    // The pending wrap is dropped without its scroll, so output that filled the bottom row
    // followed by NewLine scrolls once, not twice.
    grid.wrap_pending = false;
    if (grid.cursor_row < kScreenRows) {
        ++grid.cursor_row;
    } else {
        ScrollScreenUp();
    }
    grid.cursor_column = 1;
}

void TabTo(std::int16_t column) {
    const std::int16_t target =
        std::clamp<std::int16_t>(column, 1, static_cast<std::int16_t>(kScreenColumns));
    // For example, with the cursor at column 30, TabTo(10) goes to column 1 of the next row and
    // writes 9 blanks.
    if (grid.wrap_pending || grid.cursor_column > target) NewLine();
    while (grid.cursor_column < target) PutCharacter(' ');
}

void SetColours(std::int16_t foreground, std::int16_t background) {
    std::uint8_t attribute = grid.attribute;
    // Low nibble is the foreground and high nibble the background: SetColours(15, 1) gives 0x1F.
    if (foreground >= 0 && foreground < 16) attribute = (attribute & 0xF0) | foreground;
    if (background >= 0 && background < 16)
        attribute = static_cast<std::uint8_t>((attribute & 0x0F) | (background << 4));
    grid.attribute = attribute;
}

void SetCursor(std::int16_t size) {
    if (size == 0) {
        grid.cursor_visible = false;
    } else if (size < 0) {
        grid.cursor_visible = true;
    } else {
        // For example, 5 becomes 10 and 100 becomes 99.
        grid.cursor_size = std::clamp<std::int16_t>(size, 10, 99);
        grid.cursor_visible = true;
    }
}

void ClearScreen() {
    // The blanks take the current attribute, so clearing after SetColours fills the screen with
    // that background.
    std::fill(std::begin(grid.cells), std::end(grid.cells), ScreenCell{' ', grid.attribute});
    grid.cursor_row = 1;
    grid.cursor_column = 1;
    grid.wrap_pending = false;
}

void ReadCell(std::int16_t row, std::int16_t column, std::uint8_t& character,
              std::uint8_t& attribute) {
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) {
        character = ' ';
        attribute = 0;
        return;
    }
    character = CellAt(row, column).character;
    attribute = CellAt(row, column).attribute;
}

std::int16_t CursorRow() {
    return grid.cursor_row;
}
std::int16_t CursorColumn() {
    return grid.cursor_column;
}
std::int16_t ScreenRows() {
    return kScreenRows;
}
std::int16_t ScreenColumns() {
    return kScreenColumns;
}

void ScrollRect(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                std::int16_t count) {
    top = std::max<std::int16_t>(top, 1);
    left = std::max<std::int16_t>(left, 1);
    bottom = std::min<std::int16_t>(bottom, kScreenRows);
    right = std::min<std::int16_t>(right, kScreenColumns);
    if (top > bottom || left > right || count == 0) return;
    const int height = bottom - top + 1;
    // The shift is capped at the height, so a count beyond it blanks the whole rectangle.
    const int shift = std::min(std::abs(static_cast<int>(count)), height);
    const ScreenCell blank{' ', grid.attribute};
    // Up: row r takes row r + shift, from the top down; down: the mirror.
    for (int i = 0; i < height; ++i) {
        // Up fills from the top down and down from the bottom up, so each source row is read
        // before it is overwritten. With top 1, bottom 3 and count 1, row 1 takes row 2, row 2
        // takes row 3 and row 3 is blank.
        const int row = count > 0 ? top + i : bottom - i;
        const int source = count > 0 ? row + shift : row - shift;
        const bool inside = count > 0 ? source <= bottom : source >= top;
        for (int column = left; column <= right; ++column)
            CellAt(row, column) = inside ? CellAt(source, column) : blank;
    }
}

std::uint8_t CurrentAttribute() {
    return grid.attribute;
}
std::int16_t CursorSize() {
    return grid.cursor_size;
}
bool CursorVisible() {
    return grid.cursor_visible;
}
