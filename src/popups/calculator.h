// The pop-up adding-machine calculator with its tape (Alt+X).
#pragma once

#include "app/basic_types.h"

// Shows the calculator; returns the result as the text to type into the
// field being edited, or the empty text when cancelled.
Text Calculator();
