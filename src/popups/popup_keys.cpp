/*
 * Pop-up key reading: one stored hook, run before every WaitKeyOrClick, which SetPopupKeyWaitHook
 * sets or clears.
 */
#include "popups/popup_keys.h"

#include "console/keyboard.h"

namespace {
void (*KeyWaitHook)() = nullptr;
}

void WaitPopupKey(std::int16_t& key) {
    if (KeyWaitHook != nullptr) KeyWaitHook();
    WaitKeyOrClick(key);
}

void SetPopupKeyWaitHook(void (*hook)()) { KeyWaitHook = hook; }
