// Orderly end of the program from anywhere: used where the program cannot go
// on (a form file that cannot be read, a window stack file that cannot be
// written). Runs the end actions the layers above registered (the data files
// close, the terminal is given back), prints the message on standard error
// and ends the process with status 1.
#pragma once

#include "app/basic_types.h"

[[noreturn]] void EndProgramWithMessage(const Text& message);

// The name the message starts with ("ludraken" unless set): the data tool
// shares the program's layers and names itself.
void SetProgramName(const char* name);

// Registers an action for EndProgramWithMessage, which runs them in the
// reverse order of registration, as atexit does: what started later ends
// first, so the data files (opened after the console started) close while
// the screen is still the program's. An action registered already keeps its
// place.
void AtProgramEnd(void (*action)());
