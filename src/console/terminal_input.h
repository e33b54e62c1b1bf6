// Terminal input bytes to input events: a pure decoder, no terminal needed.
//
// Understands UTF-8 characters (converted to code page 850; the euro sign
// gives 213), control characters (Ctrl+letter; DEL as Backspace 8), Esc, Alt
// as an Esc prefix (Alt+letter gives character 0 and the letter's PC scan
// code), the xterm, tmux/screen, rxvt and Linux console forms of the cursor,
// editing and function keys with their modifiers (CSI 1;5D, SS3 P, CSI 2~,
// CSI 15;2~, CSI [A, rxvt's CSI 5^ and SS3 d ...), Shift+Tab (CSI Z, scan
// 15) and SGR (1006) mouse reports. CSI 1;<m>R is Ctrl/Shift/Alt+F3: the program never asks for a
// cursor position report, so the form is never one.
#pragma once

#include <cstddef>

#include "console/console.h"

// Decodes the event at the start of bytes[0..size). Returns the number of
// bytes it takes; the event's kind is kNone when those bytes carry nothing
// the program uses (an unknown sequence, a character outside the code page,
// a mouse report for a cell outside the 80 x 25 screen). Returns 0 when the bytes are the beginning
// of a longer sequence and more may still arrive; with at_end true (nothing more came within the
// escape delay) a lone Esc is taken as the Esc key.
//
// An escape sequence longer than kMaxSequenceBytes without its final byte
// (the longest a terminal sends, a mouse report, is some 20) is dropped
// kMaxSequenceBytes at a time: a caller never holds more than that many
// bytes waiting for a sequence to complete.
constexpr std::size_t kMaxSequenceBytes = 64;

std::size_t DecodeTerminalInput(const unsigned char* bytes, std::size_t size, bool at_end,
                                InputEvent& event);
