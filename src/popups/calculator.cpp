#include "popups/calculator.h"

Text Calculator() { return {}; }
