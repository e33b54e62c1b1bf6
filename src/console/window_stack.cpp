// The window stack file: TempDir + "WinPush.tmp".
//
// Bytes 1..4 hold the position (1-based) of the first free byte, 32-bit
// little endian. Then one block per open window, oldest first:
//   ten 2-digit fields  cursor row, cursor column, enclosing window's top,
//                       left, bottom, right (0 when none), this window's top,
//                       left, bottom, right
//   2 x cells bytes     character then attribute of every cell, row by row
//   one 5-digit field   the length of the whole block
// The trailing length lets the newest block be found from the free position
// alone. Blocks left by an earlier run that ended with windows open (killed)
// are dropped when the next run starts (ClearWindowStack), so the file never
// grows from run to run; should any be there all the same, they stay below
// ours and are never popped: a close with no window of ours open does
// nothing.
//
// The file is opened and closed on every push and pop. It holds what the
// screen showed (names, amounts), so it is a private file of the terminal
// (app/safe_files.h): created 0600 and never opened through a link or as
// another user's file. A file that cannot be opened so, or written, ends
// the program: drawing on without the saved screen would leave the operator
// with a corrupt display. A block that does not read back consistently
// (truncated file, junk digits, a free position outside the file), or a
// file that has gone, restores nothing; the window counts as closed and a
// damaged file is discarded.
#include "console/window_stack.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <string>

#include "app/host_files.h"
#include "app/language.h"
#include "app/safe_files.h"
#include "app/session_config.h"
#include "app/shutdown.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/text_helpers.h"

namespace {

constexpr long kHeaderBytes = 4;
constexpr long kFieldBytes = 20;   // the ten 2-digit fields
constexpr long kLengthBytes = 5;   // the trailing block length
constexpr long kFirstBlock = 5;    // position of the first block
constexpr long kMaxBlock = 99999;  // what the 5-digit length can hold

Text StackPath() {
    return TempDir + "WinPush.tmp";
}

[[noreturn]] void StackFailure() {
    EndProgramWithMessage(TranslateText("No es pot escriure el fitxer de finestres ") +
                          HostPath(StackPath()));
}

long FileSize(std::FILE* f) {
    if (std::fseek(f, 0, SEEK_END) != 0) return -1;
    return std::ftell(f);
}

// Reads count bytes at 1-based position; false when they are not all there.
bool ReadAt(std::FILE* f, long position, std::string& out, long count) {
    out.assign(static_cast<std::size_t>(count), '\0');
    if (std::fseek(f, position - 1, SEEK_SET) != 0) return false;
    return std::fread(out.data(), 1, out.size(), f) == out.size();
}

void WriteAt(std::FILE* f, long position, const std::string& bytes) {
    if (std::fseek(f, position - 1, SEEK_SET) != 0 ||
        std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size())
        StackFailure();
}

std::string EncodeFree(long position) {
    std::string bytes(4, '\0');
    auto value = static_cast<std::uint32_t>(position);
    for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

long DecodeFree(const std::string& bytes) {
    std::uint32_t value = 0;
    for (int i = 3; i >= 0; --i) value = (value << 8) | static_cast<std::uint8_t>(bytes[i]);
    return static_cast<std::int32_t>(value);
}

// A field of decimal digits; -1 when any byte is not a digit.
long ParseDigits(const std::string& bytes, std::size_t from, std::size_t count) {
    long value = 0;
    for (std::size_t i = from; i < from + count; ++i) {
        char c = bytes[i];
        if (c < '0' || c > '9') return -1;
        value = value * 10 + (c - '0');
    }
    return value;
}

bool OnScreen(long row, long column) {
    return row >= 1 && row <= ScreenRows() && column >= 1 && column <= ScreenColumns();
}

void CloseOrFail(std::FILE* f) {
    if (std::fclose(f) != 0) StackFailure();
}

// A window whose block is missing or cannot be read back is closed all the
// same, so that positions do not stay relative to a window that is gone.
// With no window left the record is known again: the whole screen.
void ForgetWindow() {
    WinDepth = static_cast<std::int16_t>(WinDepth - 1);
    if (WinDepth == 0) WinTop = WinLeft = WinBottom = WinRight = 0;
}

// The stack file no longer describes the screen: discard it.
void DropCorruptBlock(std::FILE* f) {
    std::fclose(f);
    DeleteHostFile(StackPath());
    ForgetWindow();
}

}  // namespace

void OpenWindow(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right) {
    if (!OnScreen(top, left) || !OnScreen(bottom, right)) return;

    std::FILE* f = OpenPrivateFile(StackPath(), PrivateOpen::kCreate);
    if (f == nullptr) StackFailure();

    long size = FileSize(f);
    if (size < 0) StackFailure();
    long start = kFirstBlock;
    if (size > 3) {
        std::string header;
        if (!ReadAt(f, 1, header, kHeaderBytes)) StackFailure();
        start = DecodeFree(header);
        // A free position outside the file would leave a hole or overwrite
        // the header: append after whatever the file holds instead.
        if (start < kFirstBlock || start > size + 1) start = std::max(kFirstBlock, size + 1);
    }

    std::string block;
    for (long value :
         {long{CursorRow()}, long{CursorColumn()}, long{WinTop}, long{WinLeft}, long{WinBottom},
          long{WinRight}, long{top}, long{left}, long{bottom}, long{right}})
        block += ZeroPadNumber(static_cast<double>(value), 2);
    // Walk the rectangle in the stored order even when given upside down.
    int row_step = bottom >= top ? 1 : -1;
    int column_step = right >= left ? 1 : -1;
    for (int row = top;; row += row_step) {
        for (int column = left;; column += column_step) {
            std::uint8_t character = 0, attribute = 0;
            ReadCell(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column), character,
                     attribute);
            block += static_cast<char>(character);
            block += static_cast<char>(attribute);
            if (column == right) break;
        }
        if (row == bottom) break;
    }
    long length = static_cast<long>(block.size()) + kLengthBytes;
    block += ZeroPadNumber(static_cast<double>(length), 5);

    WriteAt(f, start, block);
    WriteAt(f, 1, EncodeFree(start + length));
    CloseOrFail(f);

    WinTop = top;
    WinLeft = left;
    WinBottom = bottom;
    WinRight = right;
    WinDepth = static_cast<std::int16_t>(WinDepth + 1);
}

void CloseWindow() {
    if (WinDepth <= 0) return;  // only earlier runs' blocks, if any, are below
    if (!HostFileExists(StackPath())) return ForgetWindow();
    std::FILE* f = OpenPrivateFile(StackPath(), PrivateOpen::kExisting);
    if (f == nullptr) StackFailure();

    long size = FileSize(f);
    if (size < 0) StackFailure();
    if (size <= 3) return DropCorruptBlock(f);

    std::string bytes;
    if (!ReadAt(f, 1, bytes, kHeaderBytes)) return DropCorruptBlock(f);
    long free_at = DecodeFree(bytes);
    constexpr long kSmallestBlock = kFieldBytes + 2 + kLengthBytes;
    if (free_at < kFirstBlock + kSmallestBlock || free_at > size + 1) return DropCorruptBlock(f);
    if (!ReadAt(f, free_at - kLengthBytes, bytes, kLengthBytes)) return DropCorruptBlock(f);
    long length = ParseDigits(bytes, 0, kLengthBytes);
    long start = free_at - length;
    if (length < kSmallestBlock || start < kFirstBlock) return DropCorruptBlock(f);
    if (!ReadAt(f, start, bytes, length)) return DropCorruptBlock(f);

    long field[10];
    for (int i = 0; i < 10; ++i) {
        field[i] = ParseDigits(bytes, static_cast<std::size_t>(2 * i), 2);
        if (field[i] < 0) return DropCorruptBlock(f);
    }
    long top = field[6], left = field[7], bottom = field[8], right = field[9];
    long rows = (bottom >= top ? bottom - top : top - bottom) + 1;
    long columns = (right >= left ? right - left : left - right) + 1;
    bool enclosing_ok = (field[2] == 0 && field[3] == 0 && field[4] == 0 && field[5] == 0) ||
                        (OnScreen(field[2], field[3]) && OnScreen(field[4], field[5]));
    if (!OnScreen(top, left) || !OnScreen(bottom, right) || !enclosing_ok ||
        length != kFieldBytes + 2 * rows * columns + kLengthBytes || length > kMaxBlock)
        return DropCorruptBlock(f);

    WinDepth = static_cast<std::int16_t>(WinDepth - 1);
    WinTop = static_cast<std::int16_t>(field[2]);
    WinLeft = static_cast<std::int16_t>(field[3]);
    WinBottom = static_cast<std::int16_t>(field[4]);
    WinRight = static_cast<std::int16_t>(field[5]);

    // Cell by cell, each in its own colours: the colours left in force are
    // those of the last cell restored.
    std::size_t at = kFieldBytes;
    int row_step = bottom >= top ? 1 : -1;
    int column_step = right >= left ? 1 : -1;
    for (long row = top;; row += row_step) {
        for (long column = left;; column += column_step) {
            auto character = static_cast<std::uint8_t>(bytes[at]);
            auto attribute = static_cast<std::uint8_t>(bytes[at + 1]);
            at += 2;
            SetColours(attribute % 16, attribute / 16);
            MoveCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
            WriteText(Text(1, static_cast<char>(character)));
            if (column == right) break;
        }
        if (row == bottom) break;
    }
    MoveCursor(static_cast<std::int16_t>(field[0]), static_cast<std::int16_t>(field[1]));

    if (start < kFirstBlock + 1) {
        std::fclose(f);
        DeleteHostFile(StackPath());
        return;
    }
    WriteAt(f, 1, EncodeFree(start));
    CloseOrFail(f);
}

void ClearWindowStack() {
    DeleteHostFile(StackPath());
}

void DrawWindowFrame(std::int16_t style) {
    if (WinDepth == 0) return;
    // top-left, top-right, bottom-left, bottom-right, horizontal, vertical
    static const char kStyles[3][6] = {
        {' ', ' ', ' ', ' ', ' ', ' '},
        {'\xDA', '\xBF', '\xC0', '\xD9', '\xC4', '\xB3'},
        {'\xC9', '\xBB', '\xC8', '\xBC', '\xCD', '\xBA'},
    };
    char piece[6] = {0, 0, 0, 0, 0, 0};
    if (style >= 0 && style <= 2)
        for (int i = 0; i < 6; ++i) piece[i] = kStyles[style][i];

    int inner = WinRight - WinLeft - 1;
    Text horizontal(static_cast<std::size_t>(std::max(inner, 0)), piece[4]);
    MoveCursor(WinTop, WinLeft);
    WriteText(Text(1, piece[0]) + horizontal + Text(1, piece[1]));
    for (int row = WinTop + 1; row <= WinBottom - 1; ++row) {
        MoveCursor(static_cast<std::int16_t>(row), WinLeft);
        WriteText(Text(1, piece[5]));
        WriteBlanks(static_cast<std::int16_t>(inner));
        WriteText(Text(1, piece[5]));
    }
    MoveCursor(WinBottom, WinLeft);
    WriteText(Text(1, piece[2]) + horizontal + Text(1, piece[3]));
}
