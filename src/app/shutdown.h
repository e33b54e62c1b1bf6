// Orderly end of the program from anywhere: used where the program cannot go
// on (a form file that cannot be read, a window stack file that cannot be
// written). Closes the data files, gives the terminal back, prints the
// message on standard error and ends the process with status 1.
#pragma once

#include "app/basic_types.h"

[[noreturn]] void EndProgramWithMessage(const Text& message);
