// The per-user presentation settings of the global INI file: section
// [Usuari] of NUVROOT + "Vesk.ini". The number and date formatters read
// their separators and date order from here on first use.
#pragma once

#include "app/basic_types.h"

// The value of key in [Usuari] of the global INI file, the path being the
// environment variable NUVROOT (read now; unset counts as empty, and a
// final separator is added when it lacks one) followed by "Vesk.ini". The
// empty text when the file or key is missing.
Text ReadUserSetting(const Text& key);
