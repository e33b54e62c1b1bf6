// The program's own identity and the state of its main loop.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// "LUDRAKEN", set once at start-up before anything reads it: the form file
// and the language file are named after it.
extern Text ProgramName;

// The key that ended the last run of the form (27 = Esc).
extern std::int16_t LastKey;
