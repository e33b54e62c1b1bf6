#include "console/terminal_output.h"

#include <algorithm>
#include <cstdio>

#include "app/cp850.h"

namespace {

// PC colour order (black, blue, green, cyan, red, magenta, brown, grey) to
// ANSI order (black, red, green, yellow, blue, magenta, cyan, white).
constexpr int kPcToAnsi[8] = {0, 4, 2, 6, 1, 5, 3, 7};

void AppendNumber(std::string& out, int value) {
    char digits[12];
    const int length = std::snprintf(digits, sizeof digits, "%d", value);
    out.append(digits, static_cast<std::size_t>(length));
}

void AppendCursorPosition(std::string& out, int row, int column) {
    out += "\x1b[";
    AppendNumber(out, row);
    out += ';';
    AppendNumber(out, column);
    out += 'H';
}

// Glyphs as the terminal should draw them: the code page table, except the
// soft hyphen, which many terminals draw with no width at all.
void AppendGlyph(std::string& out, std::uint8_t code) {
    if (code >= 0x20 && code < 0x7F) {
        out += static_cast<char>(code);
    } else if (code == 0xF0) {
        out += '-';
    } else {
        AppendUtf8(out, Cp850ToUnicode(code));
    }
}

}  // namespace

int CursorShapeFor(std::int16_t size) {
    constexpr int kSteadyBlock = 2, kSteadyUnderline = 4, kSteadyBar = 6;
    if (size >= 75) return kSteadyBlock;
    if (size >= 50) return kSteadyBar;
    return kSteadyUnderline;
}

std::string TakeOverSequence(const std::string& enter_screen) {
    // Mouse: button presses and releases, every move, in SGR form. Reporting
    // stays on at the terminal for the whole run; SetMouseReporting only
    // decides which events PollInput delivers, because the key reader turns
    // it off and on again around every key. Then metaSendsEscape (1036) and
    // altSendsEscape (1039); terminals that do not know them ignore them.
    return enter_screen + "\x1b[?1000h\x1b[?1003h\x1b[?1006h\x1b[?1036h\x1b[?1039h";
}

std::string GiveBackSequence(const TerminalCapabilities& capabilities,
                             const std::string& leave_screen) {
    std::string out = "\x1b[?1003l\x1b[?1006l\x1b[?1000l\x1b[?1036l\x1b[?1039l\x1b[0m";
    if (capabilities.cursor_shape) out += "\x1b[0 q";
    out += "\x1b[?25h";
    return out + leave_screen;
}

std::string AttributeSequence(std::uint8_t attribute, const TerminalCapabilities& capabilities) {
    const int foreground = attribute & 0x0F;
    const int background = attribute >> 4;
    std::string out = "\x1b[0";
    if (capabilities.sixteen_colours) {
        out += ';';
        AppendNumber(out, (foreground < 8 ? 30 : 90) + kPcToAnsi[foreground & 7]);
        out += ';';
        AppendNumber(out, (background < 8 ? 40 : 100) + kPcToAnsi[background & 7]);
    } else {
        if (foreground >= 8) out += ";1";
        if (background >= 8) out += ";5";
        out += ';';
        AppendNumber(out, 30 + kPcToAnsi[foreground & 7]);
        out += ';';
        AppendNumber(out, 40 + kPcToAnsi[background & 7]);
    }
    out += 'm';
    return out;
}

void RenderScreenUpdate(const ScreenGrid& wanted, const TerminalCapabilities& capabilities,
                        ShownScreen& shown, std::string& out) {
    const bool full = !shown.valid;
    bool drawing = full;
    if (!full) {
        drawing =
            !std::equal(std::begin(wanted.cells), std::end(wanted.cells), std::begin(shown.cells));
    }

    if (drawing) {
        if (shown.cursor_visible || full) {
            out += "\x1b[?25l";
            shown.cursor_visible = false;
        }
        if (full) out += "\x1b[0m\x1b[H\x1b[2J";
        // Where the terminal's cursor is (0: not known) and which attribute
        // its output is in (-1: not known).
        int at_row = 0, at_column = 0;
        int attribute = -1;
        for (int row = 1; row <= kScreenRows; ++row) {
            for (int column = 1; column <= kScreenColumns; ++column) {
                const int index = (row - 1) * kScreenColumns + (column - 1);
                const ScreenCell& cell = wanted.cells[index];
                if (!full && cell == shown.cells[index]) continue;
                if (at_row != row || at_column != column) AppendCursorPosition(out, row, column);
                if (cell.attribute != attribute) {
                    out += AttributeSequence(cell.attribute, capabilities);
                    attribute = cell.attribute;
                }
                AppendGlyph(out, cell.character);
                shown.cells[index] = cell;
                at_row = row;
                // After the last column the terminal's position is uncertain
                // (pending wrap): always place the cursor again.
                at_column = column < kScreenColumns ? column + 1 : 0;
            }
        }
        shown.cursor_row = 0;  // moved by the drawing
        shown.valid = true;
    }

    if (wanted.cursor_visible) {
        if (shown.cursor_row != wanted.cursor_row || shown.cursor_column != wanted.cursor_column) {
            AppendCursorPosition(out, wanted.cursor_row, wanted.cursor_column);
            shown.cursor_row = wanted.cursor_row;
            shown.cursor_column = wanted.cursor_column;
        }
        const int shape = CursorShapeFor(wanted.cursor_size);
        if (capabilities.cursor_shape && shown.cursor_shape != shape) {
            out += "\x1b[";
            AppendNumber(out, shape);
            out += " q";
            shown.cursor_shape = shape;
        }
        if (!shown.cursor_visible) {
            out += "\x1b[?25h";
            shown.cursor_visible = true;
        }
    } else if (shown.cursor_visible) {
        out += "\x1b[?25l";
        shown.cursor_visible = false;
    }
}

void RenderSizeNotice(int rows, int columns, const std::string& too_small,
                      const std::string& size_needed, ShownScreen& shown, std::string& out) {
    out += "\x1b[?25l\x1b[0m\x1b[H\x1b[2J";
    std::string size;
    AppendNumber(size, columns);
    size += " x ";
    AppendNumber(size, rows);
    const std::string lines[] = {too_small + size + ".", size_needed};
    int row = 1;
    for (const std::string& line : lines) {
        if (row > rows) break;
        AppendCursorPosition(out, row++, 1);
        const std::size_t shown_length =
            std::min(line.size(), static_cast<std::size_t>(std::max(columns, 0)));
        for (std::size_t i = 0; i < shown_length; ++i)
            AppendGlyph(out, static_cast<std::uint8_t>(line[i]));
    }
    shown.valid = false;
    shown.cursor_visible = false;
}

std::string ResizeRequest(int rows, int columns) {
    std::string out = "\x1b[8;";
    AppendNumber(out, std::max(rows, kScreenRows));
    out += ';';
    AppendNumber(out, std::max(columns, kScreenColumns));
    out += 't';
    return out;
}
