#include "console/virtual_console.h"

#include <cstdio>
#include <cstdlib>
#include <deque>

#include "app/cp850.h"
#include "console/colour_schemes.h"
#include "console/console_devices.h"
#include "console/screen_grid.h"
#include "console/text_helpers.h"

namespace {

constexpr std::int64_t kMaxEmptyPolls = 600000;

std::deque<InputEvent> queue;
std::int64_t clock_ms = 0;
std::int64_t empty_polls = 0;
int beeps = 0;

}  // namespace

void StartVirtualConsole() {
    ResetScreenGrid();
    SetConsoleDevice(ConsoleDevice::kVirtual);
    queue.clear();
    clock_ms = 0;
    empty_polls = 0;
    beeps = 0;
    ResetProcessClipboard();
    SetInsertToggle(false);
    SetMouseReporting(false);
    CurrentScheme = 0;
    SchemeStack.clear();
    WinDepth = 0;
    WinTop = WinLeft = WinBottom = WinRight = 0;
    FoldAccents = kFalse;
}

void QueueInput(const InputEvent& event) {
    queue.push_back(event);
}

void QueueKeys(std::initializer_list<KeyCode> codes) {
    for (KeyCode code : codes) {
        InputEvent event;
        event.kind = InputEvent::kKey;
        const auto value = static_cast<std::uint16_t>(code);
        if (value < 256) {
            event.character = static_cast<std::uint8_t>(value);
        } else {
            event.scan = static_cast<std::uint8_t>(value >> 8);
        }
        queue.push_back(event);
    }
}

void QueueText(const Text& cp850) {
    for (char c : cp850) {
        InputEvent event;
        event.kind = InputEvent::kKey;
        event.character = static_cast<std::uint8_t>(c);
        queue.push_back(event);
    }
}

void QueueClick(std::int16_t row, std::int16_t column, std::uint8_t button) {
    InputEvent move;
    move.kind = InputEvent::kMouseMove;
    move.row = row;
    move.column = column;
    queue.push_back(move);
    InputEvent release = move;
    release.kind = InputEvent::kMouseRelease;
    release.button = button;
    queue.push_back(release);
}

std::size_t PendingInputCount() {
    return queue.size();
}

Text ScreenRowText(std::int16_t row) {
    Text text;
    if (row < 1 || row > kScreenRows) return text;
    for (int column = 1; column <= kScreenColumns; ++column)
        text += static_cast<char>(Screen().At(row, column).character);
    return text;
}

std::string ScreenRowUtf8(std::int16_t row) {
    return Cp850ToUtf8(ScreenRowText(row));
}

std::string ScreenUtf8() {
    std::string out;
    for (int row = 1; row <= kScreenRows; ++row) {
        if (row > 1) out += '\n';
        out += ScreenRowUtf8(static_cast<std::int16_t>(row));
    }
    return out;
}

std::uint8_t ScreenAttribute(std::int16_t row, std::int16_t column) {
    if (row < 1 || row > kScreenRows || column < 1 || column > kScreenColumns) return 0;
    return Screen().At(row, column).attribute;
}

std::int64_t VirtualClockMs() {
    return clock_ms;
}
int BeepCount() {
    return beeps;
}

bool VirtualPollInput(InputEvent& event) {
    if (queue.empty()) {
        ++clock_ms;
        if (++empty_polls >= kMaxEmptyPolls) {
            std::fputs("virtual console: input exhausted\n", stderr);
            std::abort();
        }
        return false;
    }
    empty_polls = 0;
    event = queue.front();
    queue.pop_front();
    return true;
}

void VirtualFlushInput() {
    queue.clear();
}

void VirtualSleep(std::int32_t milliseconds) {
    if (milliseconds > 0) clock_ms += milliseconds;
}

void VirtualBeep() {
    ++beeps;
}
