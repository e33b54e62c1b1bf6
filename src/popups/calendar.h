// The pop-up calendar (Alt+C).
#pragma once

#include "app/basic_types.h"

// Shows the calendar; returns the chosen date as the text to type into the
// field being edited, or the empty text when cancelled.
Text Calendar();
