// Property (round trip): whatever the window stack file held before, every
// window opened and closed again puts back exactly the cells of its
// rectangle (characters and colours) as they were when it opened, leaves
// every other cell as it is, and gives back the cursor and the enclosing
// window. A stack file damaged while windows are open (replaced, cut,
// removed) never crashes the program and never leaves the window count
// wrong: each close still closes one window. A close with no window open
// changes nothing. No crash, no hang.
//
// Input: a count of operations, the operations (open a rectangle, draw a
// frame and text in the current window, close, damage the file), then the
// bytes the stack file holds at the start.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/virtual_console.h"
#include "console/window_stack.h"
#include "fuzz_support.h"

namespace {

struct Cell {
    std::uint8_t character = 0, attribute = 0;
    bool operator==(const Cell& other) const {
        return character == other.character && attribute == other.attribute;
    }
};
using Screen = std::vector<Cell>;  // 25 x 80, row by row

Screen TakeScreen() {
    Screen cells(25 * 80);
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            Cell& cell = cells[static_cast<std::size_t>((row - 1) * 80 + column - 1)];
            ReadCell(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column),
                     cell.character, cell.attribute);
        }
    return cells;
}

struct OpenedWindow {
    int top, left, bottom, right;  // as given (possibly upside down)
    Screen screen;                 // when it opened
    std::int16_t cursor_row, cursor_column;
    std::int16_t enclosing[4];
    bool damaged = false;  // the stack file was damaged while it was open

    bool Covers(int row, int column) const {
        return row >= std::min(top, bottom) && row <= std::max(top, bottom) &&
               column >= std::min(left, right) && column <= std::max(left, right);
    }
};

std::int16_t ScreenValue(std::uint8_t byte, int most) {
    // Mostly on the screen, now and then just off it.
    return static_cast<std::int16_t>(byte % (most + 2));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const int operations = input.Byte() % 48;
    std::string script = input.Bytes(static_cast<std::size_t>(operations) * 5);
    fuzz::InputReader ops(reinterpret_cast<const std::uint8_t*>(script.data()), script.size());
    const std::string initial = input.Rest();

    const std::string dir = fuzz::ScratchPath();
    const std::string stack_file = dir + "WinPush.tmp";
    TempDir = dir;
    std::filesystem::remove(stack_file);
    if (!initial.empty()) fuzz::WriteFile(stack_file, initial);
    StartVirtualConsole();
    for (int row = 1; row <= 25; ++row)
        for (int column = 1; column <= 80; ++column) {
            SetColours(static_cast<std::int16_t>((row * 3 + column) % 16),
                       static_cast<std::int16_t>((row + column / 8) % 8));
            MoveCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
            WriteText(std::string(1, static_cast<char>(32 + (row * 80 + column) % 220)));
        }

    std::vector<OpenedWindow> open;
    while (!ops.Empty()) {
        const std::uint8_t kind = ops.Byte() % 8;
        const std::uint8_t a = ops.Byte(), b = ops.Byte(), c = ops.Byte(), d = ops.Byte();
        if (kind <= 2) {  // open
            OpenedWindow window{ScreenValue(a, 25), ScreenValue(b, 80),
                                ScreenValue(c, 25), ScreenValue(d, 80),
                                TakeScreen(),       CursorRow(),
                                CursorColumn(),     {WinTop, WinLeft, WinBottom, WinRight}};
            const bool on_screen = window.top >= 1 && window.top <= 25 && window.bottom >= 1 &&
                                   window.bottom <= 25 && window.left >= 1 && window.left <= 80 &&
                                   window.right >= 1 && window.right <= 80;
            const std::int16_t depth = WinDepth;
            OpenWindow(
                static_cast<std::int16_t>(window.top), static_cast<std::int16_t>(window.left),
                static_cast<std::int16_t>(window.bottom), static_cast<std::int16_t>(window.right));
            FUZZ_CHECK(WinDepth == depth + (on_screen ? 1 : 0), "window count after open");
            if (on_screen) open.push_back(window);
        } else if (kind <= 4) {  // draw inside the current window
            SetColours(static_cast<std::int16_t>(a % 16), static_cast<std::int16_t>(a / 16));
            DrawWindowFrame(static_cast<std::int16_t>(b % 4));
            LocateInWindow(static_cast<std::int16_t>(c % 8), static_cast<std::int16_t>(d % 16));
            WriteText(std::string(d % 24, static_cast<char>(c)));
        } else if (kind <= 6) {  // close
            const Screen screen = TakeScreen();
            const std::int16_t depth = WinDepth;
            CloseWindow();
            if (open.empty()) {
                FUZZ_CHECK(WinDepth == depth && TakeScreen() == screen,
                           "a close with no window open changed something");
                continue;
            }
            FUZZ_CHECK(WinDepth == depth - 1, "a close that did not close one window");
            const OpenedWindow window = open.back();
            open.pop_back();
            if (window.damaged) continue;
            const Screen after = TakeScreen();
            for (int row = 1; row <= 25; ++row)
                for (int column = 1; column <= 80; ++column) {
                    const std::size_t at = static_cast<std::size_t>((row - 1) * 80 + column - 1);
                    const Cell& expected =
                        window.Covers(row, column) ? window.screen[at] : screen[at];
                    FUZZ_CHECK(after[at] == expected, "cell " + std::to_string(row) + "," +
                                                          std::to_string(column) +
                                                          " after a close");
                }
            FUZZ_CHECK(CursorRow() == window.cursor_row && CursorColumn() == window.cursor_column,
                       "cursor after a close");
            FUZZ_CHECK(WinTop == window.enclosing[0] && WinLeft == window.enclosing[1] &&
                           WinBottom == window.enclosing[2] && WinRight == window.enclosing[3],
                       "enclosing window after a close");
        } else {  // damage: replace, cut or remove the file
            const std::string old_bytes = fuzz::ReadFile(stack_file);
            if (a % 3 == 0) {
                std::filesystem::remove(stack_file);
            } else if (a % 3 == 1) {
                fuzz::WriteFile(stack_file,
                                old_bytes.substr(0, (b << 8 | c) % (old_bytes.size() + 1)));
            } else {
                std::string junk = old_bytes;
                const std::size_t at = junk.empty() ? 0 : (b << 8 | c) % junk.size();
                if (at < junk.size()) junk[at] = static_cast<char>(d);
                fuzz::WriteFile(stack_file, junk);
            }
            for (OpenedWindow& window : open) window.damaged = true;
        }
    }
    while (WinDepth > 0) CloseWindow();
    return 0;
}
