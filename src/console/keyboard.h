// The key reader, the exit-key set of the field editor, and help.
// Implemented by key_reader.cpp (key codes, mouse, type-ahead, hot keys),
// exit_keys.cpp (the exit-key set and the choice list) and help_viewer.cpp
// (ShowHelp).
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Key codes: characters as their code page 850 code, extended keys as their
// PC scan code x 256.
namespace keys {
constexpr KeyCode kCtrlB = 2;  // ends a form like End
constexpr KeyCode kCtrlC = 3;  // copy
constexpr KeyCode kBackspace = 8;
constexpr KeyCode kTab = 9;
constexpr KeyCode kEnter = 13;
constexpr KeyCode kCtrlV = 22;  // paste
constexpr KeyCode kCtrlY = 25;  // clear the field
constexpr KeyCode kEsc = 27;
constexpr KeyCode kSpace = 32;
constexpr KeyCode kF1 = 0x3B00;
constexpr KeyCode kF2 = 0x3C00;
constexpr KeyCode kF4 = 0x3E00;
constexpr KeyCode kF10 = 0x4400;
constexpr KeyCode kShiftTab = 0x0F00;
constexpr KeyCode kUp = 0x4800;
constexpr KeyCode kDown = 0x5000;
constexpr KeyCode kLeft = 0x4B00;
constexpr KeyCode kRight = 0x4D00;
constexpr KeyCode kPgUp = 0x4900;
constexpr KeyCode kPgDn = 0x5100;
constexpr KeyCode kHome = 0x4700;
constexpr KeyCode kEnd = 0x4F00;
constexpr KeyCode kInsert = 0x5200;
constexpr KeyCode kDelete = 0x5300;
constexpr KeyCode kKeypad5 = 0x4C00;
constexpr KeyCode kCtrlLeft = 0x7300;
constexpr KeyCode kCtrlRight = 0x7400;
constexpr KeyCode kCtrlHome = 0x7700;
constexpr KeyCode kCtrlF4 = 0x6100;
constexpr KeyCode kAltF4 = 0x6B00;
constexpr KeyCode kAltX = 0x2D00;
constexpr KeyCode kAltC = 0x2E00;
constexpr KeyCode kAltF = 0x2100;
constexpr KeyCode kAltE = 0x1200;
}  // namespace keys

// The exit-key set, hidden-input character and choice list, written only by
// SetExitKeys and SetFieldChoices and read by the field editor. Each list
// holds 16-bit codes as 2 bytes, low byte first; entry n of
// ExitKeysReported is the code an edit ends with when entry n of
// ExitKeysPressed is pressed.
extern Text ExitKeysPressed;
extern Text ExitKeysReported;
extern std::int16_t HiddenChar;  // 0 normal, 88 ("X") hidden input
extern Text FieldChoices;        // "|value,label|value,label..." or empty

// One saved copy of both exit-key lists ("+" saves, "-" restores);
// ExitKeysSaved is 1 while the copy holds a set.
extern std::int16_t ExitKeysSaved;

// Characters waiting to be delivered as keys, one per ReadKeyEvent call.
extern Text TypeAhead;

// TRUE (-1) while the calculator or the calendar runs, so that neither hot
// key opens its pop-up inside itself: the running flags the pop-ups' hot
// keys are registered with.
extern std::int16_t InCalculator;
extern std::int16_t InCalendar;

// Hot keys: a key bound here runs its action inside ReadKeyEvent, wherever
// a key is read, unless running is already TRUE. running is TRUE (-1) while
// the action runs; the text the action returns becomes the type-ahead, and
// the key itself is still returned. The key reader sits below the pop-ups
// it opens, so the program binds them at start-up (Alt+X the calculator,
// Alt+C the calendar). Binding a key again replaces its action; a null
// action removes it.
using HotKeyAction = Text (*)();
void SetHotKey(KeyCode key, HotKeyAction action, std::int16_t& running);

// 0 not yet set up, 1 mouse reporting on, 2 mouse present but reporting
// off, 3 no mouse. Reporting is on only while a key is being waited for.
extern std::int16_t MouseState;

// Returns at once with the next key (0 when none), the mouse button released
// (1 left, 2 right, else 0) and the cell of the last mouse event. Delivers
// type-ahead first; runs the hot keys (SetHotKey).
void ReadKeyEvent(std::int16_t& key, std::int16_t& mouse_button, std::int16_t& mouse_row,
                  std::int16_t& mouse_column);

// Waits for a key or a mouse release; a release at row r, column c with
// button b gives c x 256 + b x 64 + r.
void WaitKeyOrClick(std::int16_t& key);

// Applies the letters ("A", "D", "E", "+", "-", "H", "V") to the exit-key
// set and the hidden-input character; key_list is comma-separated hex codes,
// "pressed=reported" for a key reported as another.
void SetExitKeys(const Text& letters, const Text& key_list);

// True when some key of key_list (the SetExitKeys list syntax) ends an edit
// reported as code: a form whose list reports no Esc can never be left.
bool KeyListReports(const Text& key_list, KeyCode code);

// The choice list ("|value,label|value,label") of the following field edits.
void SetFieldChoices(const Text& list);

// Shows the help of the topic: the help launcher under "WIN", else the
// built-in viewer over AJUDA\<language code>\<topic>.HLP, falling back to
// AJUDA\<topic>.HLP.
void ShowHelp(const Text& topic);
