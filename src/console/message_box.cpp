// The message box: a reverse, single-framed box as wide as the longest line
// of the message, centred on screen columns 40 and 41 at a given height.
#include "console/message_box.h"

#include <algorithm>
#include <vector>

#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/window_stack.h"

namespace {

constexpr std::int16_t kBoxWidth = 76;

Text WithoutTrailingBlanks(const Text& line) {
    std::size_t end = line.find_last_not_of(' ');
    return end == Text::npos ? Text() : line.substr(0, end + 1);
}

}  // namespace

void ShowMessageBox(std::int16_t row, Text& text) {
    SetColourScheme("+rh");
    WrapText(text, 0, kBoxWidth, "i");
    const int n = static_cast<int>(text.size()) / kBoxWidth;

    int top = std::max(row - (n + 1) / 2 - 2, 1);
    int bottom = top + n + 1;
    if (bottom > ScreenRows()) {
        bottom = ScreenRows();
        top = bottom - n - 1;
    }
    if (top < 1) {  // more lines than the screen holds
        SetColourScheme("-");
        return;
    }

    std::vector<Text> lines;
    int widest = 0;
    for (int i = 0; i < n; ++i) {
        lines.push_back(
            WithoutTrailingBlanks(text.substr(static_cast<std::size_t>(i) * kBoxWidth, kBoxWidth)));
        widest = std::max(widest, static_cast<int>(lines.back().size()));
    }
    const int left = 41 - (widest + 1) / 2 - 2;
    const int right = widest / 2 + 42;

    OpenWindow(static_cast<std::int16_t>(top), static_cast<std::int16_t>(left),
               static_cast<std::int16_t>(bottom), static_cast<std::int16_t>(right));
    DrawWindowFrame(1);
    for (int i = 0; i < n; ++i) {
        LocateInWindow(static_cast<std::int16_t>(i + 1), 2);
        WriteText(lines[static_cast<std::size_t>(i)]);
    }
    SetColourScheme("-");
}
