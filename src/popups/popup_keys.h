// Key reading of the pop-ups, with a hook that runs just before each key is
// waited for, so that tests can look at a pop-up's screen while it is open.
#pragma once

#include <cstdint>

// Calls the hook (when set), then WaitKeyOrClick.
void WaitPopupKey(std::int16_t& key);

// Installs the hook; nullptr removes it.
void SetPopupKeyWaitHook(void (*hook)());
