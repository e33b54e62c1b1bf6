// Input, beep, sleep and the Insert toggle, dispatched to the device in use.
#include "console/console.h"

#include <time.h>

#include <cerrno>

#include "console/console_devices.h"
#include "console/screen_grid.h"

namespace {

bool mouse_reporting = false;
bool insert_toggle = false;
InputWaitAction input_wait_action = nullptr;

}  // namespace

namespace {

// The next event of the device through poll, dropping mouse events while
// mouse reporting is off.
bool NextEvent(InputEvent& event, bool (*poll)(InputEvent&)) {
    while (poll(event)) {
        if (mouse_reporting || event.kind == InputEvent::kKey) return true;
        event = InputEvent{};
    }
    return false;
}

}  // namespace

void SetInputWaitAction(InputWaitAction action) {
    input_wait_action = action;
}

void BeforeInputWait() {
    if (input_wait_action != nullptr) input_wait_action();
}

bool PollInput(InputEvent& event) {
    event = InputEvent{};
    switch (CurrentConsoleDevice()) {
        case ConsoleDevice::kVirtual:
            return NextEvent(event, VirtualPollInput);
        case ConsoleDevice::kTerminal:
            return NextEvent(event, TerminalPollInput);
        case ConsoleDevice::kMemory:
            break;
    }
    // No device: nothing ever arrives; pause briefly so a polling loop does
    // not spin.
    Sleep(10);
    return false;
}

bool PeekInput(InputEvent& event) {
    event = InputEvent{};
    switch (CurrentConsoleDevice()) {
        case ConsoleDevice::kVirtual:
            return NextEvent(event, VirtualPeekInput);
        case ConsoleDevice::kTerminal:
            return NextEvent(event, TerminalPeekInput);
        case ConsoleDevice::kMemory:
            break;
    }
    return false;
}

void FlushInput() {
    switch (CurrentConsoleDevice()) {
        case ConsoleDevice::kVirtual:
            VirtualFlushInput();
            break;
        case ConsoleDevice::kTerminal:
            TerminalFlushInput();
            break;
        case ConsoleDevice::kMemory:
            break;
    }
}

void SetMouseReporting(bool on) {
    mouse_reporting = on;
}

std::int16_t MouseButtonCount() {
    return CurrentConsoleDevice() == ConsoleDevice::kMemory ? 0 : 2;
}

void Beep() {
    switch (CurrentConsoleDevice()) {
        case ConsoleDevice::kVirtual:
            VirtualBeep();
            break;
        case ConsoleDevice::kTerminal:
            TerminalBeep();
            break;
        case ConsoleDevice::kMemory:
            break;
    }
}

void Sleep(std::int32_t milliseconds) {
    if (CurrentConsoleDevice() == ConsoleDevice::kVirtual) {
        VirtualSleep(milliseconds);
        return;
    }
    // A pause is a wait the operator sees: what was drawn before it (a
    // message about a locked file) must be on the screen during it.
    ShowScreenNow();
    if (milliseconds <= 0) return;
    timespec pause{milliseconds / 1000, static_cast<long>(milliseconds % 1000) * 1000000L};
    while (nanosleep(&pause, &pause) != 0 && errno == EINTR) {
    }
}

void ShowScreenNow() {
    if (CurrentConsoleDevice() == ConsoleDevice::kTerminal) TerminalFlushOutput();
}

bool GetInsertToggle() {
    return insert_toggle;
}
void SetInsertToggle(bool on) {
    insert_toggle = on;
}
