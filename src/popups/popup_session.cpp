#include "popups/popup_session.h"

#include <cstdio>
#include <vector>

#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"

namespace {

// The exit-key set in force when each open pop-up was entered (pop-ups nest:
// the calendar inside the calculator and the other way round). The set has
// only one saved copy, and a field being edited already holds it (the form
// driver saves its own set before the field): the pop-up's "+" is then
// ignored, and its "-" would hand back the set from before the field, often
// empty, so that the hot key code returned after the pop-up would end the
// edit and the form. The caller's set is therefore given back from here.
struct CallerKeys {
    Text pressed;
    Text reported;
    bool saved_here;  // the pop-up's "+" made the saved copy
};
std::vector<CallerKeys> callers;

unsigned EntryCode(const Text& list, std::size_t at) {
    return static_cast<unsigned char>(list[at]) |
           (static_cast<unsigned>(static_cast<unsigned char>(list[at + 1])) << 8);
}

// The key list ("pressed=reported,...") that rebuilds a set.
Text KeyListOf(const CallerKeys& keys) {
    Text list;
    for (std::size_t at = 0; at + 1 < keys.pressed.size(); at += 2) {
        const unsigned reported = at + 1 < keys.reported.size() ? EntryCode(keys.reported, at)
                                                                : EntryCode(keys.pressed, at);
        char token[16];
        std::snprintf(token, sizeof token, "%x=%x", EntryCode(keys.pressed, at), reported);
        if (!list.empty()) list += ',';
        list += token;
    }
    return list;
}
}  // namespace

bool EnterPopup(const Text& letters, const Text& key_list) {
    callers.push_back({ExitKeysPressed, ExitKeysReported, ExitKeysSaved == 0});
    SetExitKeys(letters, key_list);
    SetColourScheme("+n");
    const bool cursor_was_visible = CursorVisible();
    SetCursor(0);
    return cursor_was_visible;
}

// The cursor comes back only where it was shown: a pop-up opened from a
// screen that waits with the cursor hidden leaves it hidden.
void LeavePopup(bool cursor_was_visible) {
    if (cursor_was_visible) SetCursor(-1);
    SetColourScheme("-");
    if (callers.empty()) {
        SetExitKeys("-", "");
        return;
    }
    const CallerKeys caller = callers.back();
    callers.pop_back();
    if (caller.saved_here) {
        SetExitKeys("-", "");
    } else {
        // The saved copy belongs to the caller: leave it, rebuild the set.
        SetExitKeys("e", "");
        SetExitKeys("a", KeyListOf(caller));
    }
}
