#include "popups/popup_session.h"

#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/keyboard.h"

namespace {
void (*KeyWaitHook)() = nullptr;
}

bool EnterPopup(const Text& letters, const Text& key_list) {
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
    SetExitKeys("-", "");
}

void WaitPopupKey(std::int16_t& key) {
    if (KeyWaitHook != nullptr) KeyWaitHook();
    WaitKeyOrClick(key);
}

void SetPopupKeyWaitHook(void (*hook)()) { KeyWaitHook = hook; }
