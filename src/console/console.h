// Console services: the 80 x 25 grid of cells every screen is drawn on, the
// cursor, the current colours, input events, and the few machine services
// the toolkit needs (beep, sleep, Insert toggle, clipboard). Implemented by
// console.cpp (the grid, cursor and colours), console_services.cpp (input,
// beep, sleep, Insert toggle, mouse), clipboard.cpp and terminal_session.cpp
// (taking over and giving back the terminal).
//
// The grid lives in memory; ReadCell gives back exactly what was written. A
// terminal layer (console/terminal_*.cpp) shows the grid on a real terminal
// and turns terminal input into input events; the virtual mode
// (console/virtual_console.h) runs the same grid without any terminal, for
// tests. Rows and columns are 1-based, row before column. Texts are code
// page 850 bytes.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Terminal lifecycle. StartConsole takes over the terminal on standard input
// and output (alternate screen, raw keys, mouse set-up, signal handlers that
// restore the terminal); EndConsole gives it back. Both are idempotent. Where
// standard output is not a terminal the console runs without showing
// anything, like the virtual mode.
void StartConsole();
void EndConsole();

// The notice shown instead of the screen while the terminal is smaller than
// 80 x 25, in the session language: the first text is followed by the
// terminal's size (columns x rows) and a full stop, the second asks for the
// size needed. Catalan until set. On a terminal smaller than that at
// start-up the program first asks the terminal to grow (xterm's window
// operation; terminals that cannot simply ignore it).
void SetSizeNoticeTexts(const Text& too_small, const Text& size_needed);

// Hands the terminal back to the shell for a command run in the foreground
// (the help launcher), and takes it again afterwards, redrawing the grid.
void SuspendConsole();
void ResumeConsole();

// The two arrow heads of the field editor and the browse window. Written
// with WriteText like any character; they show as U+25C4 and U+25BA and
// ReadCell reports them as these codes (the PC glyphs of codes 17 and 16).
constexpr char kArrowHeadLeft = '\x11';
constexpr char kArrowHeadRight = '\x10';

// A row or column outside the screen leaves that coordinate where it was.
void MoveCursor(std::int16_t row, std::int16_t column);
// Writes from the cursor on in the current colours, wrapping to column 1 of
// the next row. Writing the bottom-right cell does not scroll: the screen
// scrolls up one row only when more output follows.
void WriteText(const Text& text);
void WriteBlanks(std::int16_t count);  // a count below 0 writes nothing
// Column 1 of the next row; on the last row the whole screen scrolls up.
void NewLine();
// Blanks up to the column (kept within the screen); when the cursor is
// already past it, from column 1 of the next row.
void TabTo(std::int16_t column);
// Colour numbers 0..15; any other value leaves that component as it was.
void SetColours(std::int16_t foreground, std::int16_t background);
// 0 hides the cursor, a negative size shows it with its last size, 1..100
// shows it with that size kept within 10..99. On terminals that can change
// the cursor shape: from 75 a block, from 50 a bar, below 50 an underline.
void SetCursor(std::int16_t size);
void ClearScreen();
// Outside the screen: a blank with attribute 0.
void ReadCell(std::int16_t row, std::int16_t column, std::uint8_t& character,
              std::uint8_t& attribute);
std::int16_t CursorRow();
std::int16_t CursorColumn();
// Always 25 and 80: a larger terminal shows the screen at its top left, a
// smaller one a notice asking for a larger window instead of the screen.
std::int16_t ScreenRows();
std::int16_t ScreenColumns();
// Moves the rectangle's contents up by count rows (down by -count), the rows
// uncovered blank in the current colours. Clipped to the screen.
void ScrollRect(std::int16_t top, std::int16_t left, std::int16_t bottom, std::int16_t right,
                std::int16_t count);

// The current colours and cursor, for code that must save and restore them.
std::uint8_t CurrentAttribute();  // background x 16 + foreground
std::int16_t CursorSize();        // last size set, 10..99
bool CursorVisible();

// One input event. A key carries either a character (code page 850, 1..255;
// Enter 13, Esc 27, Backspace 8, Tab 9, Ctrl+C 3 ...) or, with character 0,
// the PC scan code of an extended key (F1 0x3B, Up 0x48, Alt+X 0x2D ...).
// Modifiers are reported as held at the event; the key reader applies the
// suite's modifier rules (Ctrl+Left -> 0x7300 and so on).
struct InputEvent {
    enum Kind : std::uint8_t { kNone, kKey, kMouseMove, kMouseRelease };
    Kind kind = kNone;
    std::uint8_t character = 0;
    std::uint8_t scan = 0;
    std::uint8_t button = 0;  // mouse release: 1 left, 2 right
    std::int16_t row = 0;     // mouse events: the cell
    std::int16_t column = 0;
    bool shift = false;
    bool left_ctrl = false;
    bool right_ctrl = false;
    bool left_alt = false;
    bool right_alt = false;
};

// Returns at once: true with the next pending event, false when none is
// pending. When no input is pending, pending screen changes are sent to the
// terminal (only the cells that changed, in one write), and the call may
// wait up to 100 ms for input so that polling loops do not spin; input ends
// the wait at once. Mouse events are delivered only while mouse reporting is
// on. On a terminal smaller than the screen (a notice stands in its place)
// nothing is delivered: keys typed then are dropped. When the terminal's
// input ends or fails (the terminal is gone), the program ends in order
// there.
bool PollInput(InputEvent& event);
// Runs each time PollInput is about to wait because no input is pending:
// the program lets go there of what it holds only while it works (the data
// files' read snapshots), since the operator may take minutes. The data
// layer sets it; null sets none.
using InputWaitAction = void (*)();
void SetInputWaitAction(InputWaitAction action);
// Like PollInput but never waits and sends no screen changes: for a look at
// the keyboard in the middle of work (the browse checks for Esc between two
// record reads).
bool PeekInput(InputEvent& event);
void FlushInput();
void SetMouseReporting(bool on);
std::int16_t MouseButtonCount();

void Beep();
// On a terminal, shows pending screen changes first: a pause is a wait the
// operator watches. In the virtual mode it only advances the virtual clock.
void Sleep(std::int32_t milliseconds);
// Sends pending screen changes to the terminal now (only the cells that
// changed), for a screen the operator should see before work that is not a
// wait for input. Nothing to do without a terminal.
void ShowScreenNow();

// A flag that lasts for the whole run (the terminal keeps no Insert state).
bool GetInsertToggle();
void SetInsertToggle(bool on);

// The system clipboard as code page 850 text; empty when it holds none.
// wl-copy/wl-paste under Wayland, else xclip or xsel under X; otherwise a
// clipboard kept in the process, and on a terminal the text is also offered
// to the terminal's own clipboard (OSC 52). Characters the code page lacks
// are dropped; a trailing line end of pasted text is removed.
Text GetClipboardText();
void SetClipboardText(const Text& text);
