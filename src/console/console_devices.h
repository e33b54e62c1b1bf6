// What the console services need of each device (console_services.cpp
// dispatches on CurrentConsoleDevice()). Not for use outside src/console.
#pragma once

#include <cstdint>

#include "console/console.h"

// Virtual console (virtual_console.cpp).
// Called by a device's poll when no input is pending and it is about to
// wait (see SetInputWaitAction).
void BeforeInputWait();

bool VirtualPollInput(InputEvent& event);
// Like VirtualPollInput but without the idle hook.
bool VirtualPeekInput(InputEvent& event);
void VirtualFlushInput();
void VirtualSleep(std::int32_t milliseconds);
void VirtualBeep();

// Real terminal (terminal_session.cpp).
bool TerminalPollInput(InputEvent& event);
// The next complete event already read or readable at once; never waits.
bool TerminalPeekInput(InputEvent& event);
void TerminalFlushInput();
void TerminalBeep();
// Sends the screen changes not yet shown.
void TerminalFlushOutput();
// Queues bytes for the terminal, written before the next screen update.
void TerminalSendRaw(const std::string& bytes);

// The process clipboard used when no system clipboard is reachable
// (clipboard.cpp); the virtual console empties it.
void ResetProcessClipboard();
