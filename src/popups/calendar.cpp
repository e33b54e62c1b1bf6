#include "popups/calendar.h"

Text Calendar() { return {}; }
