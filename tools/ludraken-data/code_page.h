// Code page 850 <-> UTF-8 for the tool's CSV files. Code 213 is the euro
// sign, as everywhere in the suite.
#pragma once

#include <string>

// The code page 850 form of UTF-8 text. False when the text is not valid
// UTF-8 or holds a character without a code page 850 form or a control
// character; bad_offset then gives the byte offset of the first such one.
bool Utf8ToCp850(const std::string& utf8, std::string& cp850, std::size_t& bad_offset);

// True when text is valid UTF-8; otherwise bad_offset gives the byte offset
// of the first byte that starts no valid sequence (a Latin-1 "à", 0xE0
// followed by an ASCII letter, is one).
bool IsUtf8(const std::string& text, std::size_t& bad_offset);

std::string Cp850ToUtf8(const std::string& cp850);
