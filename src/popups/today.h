// Today's date from the system clock, with a hook that tests set so that
// screens depending on "today" are reproducible.
#pragma once

#include "app/basic_types.h"

// Today's local date as a packed date (4 bytes, yyyymmdd), or the date set
// with SetTodayOverride.
Text TodayPackedDate();

// Makes TodayPackedDate return packed until called again; an empty text
// goes back to the system clock.
void SetTodayOverride(const Text& packed);
