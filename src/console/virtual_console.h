// The virtual console: the same screen grid and console operations with no
// terminal at all, for tests. Input comes from a queue the test fills; time
// is a counter that Sleep and empty polls advance.
//
// StartVirtualConsole resets everything: 80 x 25 blank cells in attribute
// 0x07, colours 7 on 0, cursor at row 1, column 1, hidden, size 25; an empty
// input queue, clock 0, no beeps, an empty clipboard, the Insert toggle off,
// mouse reporting off. It also resets the colour scheme state (scheme 0,
// empty stack), the current-window record (no window) and FoldAccents.
//
// PollInput takes the next queued event (mouse events only while mouse
// reporting is on, as on the real console). When the queue is empty it
// returns false and advances the clock by 1 ms; after 600000 consecutive
// empty polls (10 virtual minutes) it prints "virtual console: input
// exhausted" to standard error and aborts, so a test that forgot the keys
// that leave a screen fails instead of hanging.
//
// The idle hook is the test's hand on the program at the moments it would
// wait: it is called when a poll finds no input (kNoInput, 0 ms), and what
// it queues is returned by that same poll; and when Sleep runs (kSleep, the
// milliseconds asked for, called once the clock has advanced). A peek, the
// program's look at the keyboard in the middle of work, never calls it.
// With paced input each queued keystroke (a key, or a click's move and
// release) reaches the program only once it has polled and found no input,
// as when an operator types each key only after the screen waits for it:
// the hook then sees every screen that waits for a key even when the test
// queued all the keys beforehand. StartVirtualConsole keeps the hook and
// the pacing; a test sets them for its whole length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <string>

#include "app/basic_types.h"
#include "console/console.h"

void StartVirtualConsole();

void QueueInput(const InputEvent& event);
// A code below 256 is a character; otherwise character 0 and scan code
// code >> 8 (F1 0x3B00, Up 0x4800, Alt+X 0x2D00 ...).
void QueueKeys(std::initializer_list<KeyCode> codes);
// One key event per byte of the code page 850 text.
void QueueText(const Text& cp850);
// A mouse move to the cell, then the release of the button there (1 left,
// 2 right).
void QueueClick(std::int16_t row, std::int16_t column, std::uint8_t button = 1);
std::size_t PendingInputCount();

// The screen: a row as code page 850 bytes or as UTF-8, every row as UTF-8
// joined with "\n", the attribute of one cell. Rows and columns 1-based.
Text ScreenRowText(std::int16_t row);
std::string ScreenRowUtf8(std::int16_t row);
std::string ScreenUtf8();
std::uint8_t ScreenAttribute(std::int16_t row, std::int16_t column);

std::int64_t VirtualClockMs();
int BeepCount();

enum class IdleReason { kNoInput, kSleep };
using IdleHook = void (*)(IdleReason why, std::int32_t milliseconds);
// Installs the idle hook; nullptr removes it.
void SetIdleHook(IdleHook hook);
void PaceInput(bool on);
