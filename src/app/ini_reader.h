// Looks up one value in an INI file. Keeps no state: every call opens the
// file, scans it from the top and closes it.
#pragma once

#include "app/basic_types.h"

// The value of key in section of the file at path (a suite path), after the
// quote rule; the empty text when the file cannot be opened or the section or
// key is not there. Section and key compare without regard to case and
// without the blanks around them. A file that is not a regular file or is
// longer than kMaxWholeFileBytes (app/safe_files.h) ends the program with a
// message naming it.
Text ReadIniValue(const Text& path, const Text& section, const Text& key);
