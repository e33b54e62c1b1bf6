// What every pop-up does around its key loop: its own exit-key set and the
// normal colour scheme in place of the caller's, the cursor hidden, and all
// three given back on leaving.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// Saves the caller's exit-key set and applies letters and key_list to it,
// pushes the colour scheme and selects "n", hides the cursor. Returns
// whether the cursor was visible, for LeavePopup.
bool EnterPopup(const Text& letters, const Text& key_list);

// Shows the cursor again if it was visible, pops the colour scheme and
// gives the caller's exit-key set back as it was at EnterPopup, also when
// the caller (a field being edited) already held the one saved copy, which
// then stays the caller's.
void LeavePopup(bool cursor_was_visible);
