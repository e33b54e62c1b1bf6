// The pop-ups' hot keys: Alt+X opens the calculator and Alt+C the calendar
// from wherever a key is read, what they return typed as keys.
#pragma once

// Binds both keys in the key reader (SetHotKey), guarded by InCalculator and
// InCalendar. Start-up calls it; binding again changes nothing.
void RegisterPopupHotKeys();
