// Types shared by every subsystem.
//
// Texts are code page 850 byte strings everywhere inside the program and in
// every file it reads; only the terminal layer converts to and from UTF-8.
// Code 213 stands for the euro sign.
#pragma once

#include <cstdint>
#include <string>

using Text = std::string;

// A key code: a character as its code page 850 code (1..255), an extended
// key as its PC scan code x 256, a mouse click (form driver only) negative.
using KeyCode = std::int16_t;

// The suite's booleans are 16-bit integers: TRUE = -1, FALSE = 0.
constexpr std::int16_t kTrue = -1;
constexpr std::int16_t kFalse = 0;
