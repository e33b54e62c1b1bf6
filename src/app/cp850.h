// Code page 850 and UTF-8: the only place where the program's single-byte
// texts meet Unicode. Used by the terminal layer (output and keyboard), the
// clipboard and the virtual console's screen captures.
//
// Code 213 is the euro sign (as in code page 858). Codes 1..31 and 127 are
// shown with the classic PC glyphs (smileys, arrows, the house); 16 and 17
// are the arrow heads U+25BA and U+25C4 of the field editor and the browse
// window. Code 0 shows as a blank.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "app/basic_types.h"

// The Unicode code point shown for a code page 850 byte.
char32_t Cp850ToUnicode(std::uint8_t code);

// The code page 850 byte for a code point, or 0 when the code page has none.
// Code points that two bytes share (the pilcrow and section sign of the PC
// glyphs 20 and 21, the blank of code 0) give the printable code (244, 245,
// 32).
std::uint8_t UnicodeToCp850(char32_t code_point);

// Appends the UTF-8 encoding of a code point (invalid ones as U+FFFD).
void AppendUtf8(std::string& out, char32_t code_point);

// Decodes one UTF-8 sequence at the start of bytes[0..size). Returns the
// number of bytes it takes: 0 when the sequence is incomplete (more bytes are
// needed), otherwise at least 1, with code_point U+FFFD for a malformed one.
std::size_t DecodeUtf8(const unsigned char* bytes, std::size_t size, char32_t& code_point);

// Whole texts. Utf8ToCp850 drops characters the code page cannot show and
// malformed bytes.
std::string Cp850ToUtf8(const Text& text);
Text Utf8ToCp850(const std::string& utf8);
