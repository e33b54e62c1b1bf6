/*
 * Replaces the terminal with a test double. A deque of queued input events, a virtual millisecond
 * clock and a beep counter live at file scope, and StartVirtualConsole resets them. Tests fill the
 * queue through the Queue functions, and VirtualPollInput and VirtualPeekInput drain it. Pacing
 * gates them through the waited flag. An empty poll or peek advances the clock and counts towards
 * an abort. Screen queries read the shared screen grid and convert rows from code page 850 to
 * UTF-8.
 */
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

// At one virtual millisecond per empty poll this is ten virtual minutes.
constexpr std::int64_t kMaxEmptyPolls = 600000;

// A queued event; the release of a click continues the keystroke its move
// began, so that pacing never holds it back.
struct Queued {
    InputEvent event;
    // Set only for a click's release, which then skips the pacing gate and leaves waited as it is.
    bool continues = false;
};

std::deque<Queued> queue;
std::int64_t clock_ms = 0;
std::int64_t empty_polls = 0;
int beeps = 0;

IdleHook idle_hook = nullptr;
// StartVirtualConsole leaves this and idle_hook alone, so they last for the whole test.
bool paced = false;
// Whether the program has found no input since the last keystroke began:
// with paced input the next keystroke waits for that.
bool waited = false;

void Push(const InputEvent& event, bool continues = false) {
    queue.push_back({event, continues});
}

// Whether the next queued event may reach the program now.
bool InputReady() {
    // With pacing on, a queued key stays held while waited is false. Once a poll finds nothing,
    // waited becomes true and the key passes.
    return !queue.empty() && (!paced || waited || queue.front().continues);
}

// A poll or a peek that finds nothing: a virtual millisecond passes.
void CountEmptyPoll() {
    ++clock_ms;
    // TakeNext resets the counter, so only consecutive empty polls count towards the abort.
    if (++empty_polls >= kMaxEmptyPolls) {
        std::fputs("virtual console: input exhausted\n", stderr);
        std::abort();
    }
}

void TakeNext(InputEvent& event) {
    empty_polls = 0;
    // A continuation keeps waited, so the release passes right after its move within the same
    // keystroke.
    if (!queue.front().continues) waited = false;
    event = queue.front().event;
    queue.pop_front();
}

}  // namespace

void StartVirtualConsole() {
    ResetScreenGrid();
    SetConsoleDevice(ConsoleDevice::kVirtual);
    queue.clear();
    clock_ms = 0;
    empty_polls = 0;
    waited = false;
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
    Push(event);
}

void QueueKeys(std::initializer_list<KeyCode> codes) {
    for (KeyCode code : codes) {
        InputEvent event;
        event.kind = InputEvent::kKey;
        const auto value = static_cast<std::uint16_t>(code);
        // Codes from 256 up keep only their high byte as the scan code. The low byte is dropped
        // and character stays at its default.
        if (value < 256) {
            event.character = static_cast<std::uint8_t>(value);
        } else {
            event.scan = static_cast<std::uint8_t>(value >> 8);
        }
        Push(event);
    }
}

void QueueText(const Text& cp850) {
    for (char c : cp850) {
        InputEvent event;
        event.kind = InputEvent::kKey;
        event.character = static_cast<std::uint8_t>(c);
        Push(event);
    }
}

void QueueClick(std::int16_t row, std::int16_t column, std::uint8_t button) {
    InputEvent move;
    move.kind = InputEvent::kMouseMove;
    move.row = row;
    move.column = column;
    Push(move);
    // The release copies the move's row and column, so both events name the same cell.
    InputEvent release = move;
    release.kind = InputEvent::kMouseRelease;
    release.button = button;
    Push(release, true);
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
        // Rows are joined by newlines with none after the last row.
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

void SetIdleHook(IdleHook hook) {
    idle_hook = hook;
}

void PaceInput(bool on) {
    paced = on;
}

bool VirtualPollInput(InputEvent& event) {
    // When nothing is ready, the hook runs first and may queue events. Setting waited afterwards
    // lets a held or newly queued event be taken in this same poll.
    if (!InputReady()) {
        BeforeInputWait();
        if (idle_hook != nullptr) idle_hook(IdleReason::kNoInput, 0);
        waited = true;
        if (queue.empty()) {
            CountEmptyPoll();
            return false;
        }
    }
    TakeNext(event);
    return true;
}

bool VirtualPeekInput(InputEvent& event) {
    if (!InputReady()) {
        // A peek neither calls the hook nor sets waited, so under pacing it never releases a new
        // keystroke.
        CountEmptyPoll();
        return false;
    }
    TakeNext(event);
    return true;
}

void VirtualFlushInput() {
    queue.clear();
}

void VirtualSleep(std::int32_t milliseconds) {
    // A zero or negative request leaves the clock unchanged, but the hook still receives the value
    // as asked.
    if (milliseconds > 0) clock_ms += milliseconds;
    if (idle_hook != nullptr) idle_hook(IdleReason::kSleep, milliseconds);
}

void VirtualBeep() {
    ++beeps;
}
