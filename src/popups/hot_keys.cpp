/*
 * Binds Alt+X to Calculator and Alt+C to Calendar in the key reader, each with its guard.
 */
#include "popups/hot_keys.h"

#include "console/keyboard.h"
#include "popups/calculator.h"
#include "popups/calendar.h"

void RegisterPopupHotKeys() {
    SetHotKey(keys::kAltX, Calculator, InCalculator);
    SetHotKey(keys::kAltC, Calendar, InCalendar);
}
