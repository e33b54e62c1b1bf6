// Looks up one value in an INI file. Keeps no state: every call opens the
// file, scans it from the top and closes it. A caller that wants several
// values of one file at once reads it once (ReadIniFile) and looks them up
// in what it read (IniValue), with the same rules.
#pragma once

#include "app/basic_types.h"

// The value of key in section of the file at path (a suite path), after the
// quote rule; the empty text when the file cannot be opened or the section or
// key is not there. Section and key compare without regard to case and
// without the blanks around them. A file that is not a regular file or is
// longer than kMaxWholeFileBytes (app/safe_files.h) ends the program with a
// message naming it.
Text ReadIniValue(const Text& path, const Text& section, const Text& key);

// The whole content of the INI file at path: empty when it cannot be opened;
// a file that is not a regular file or is too long ends the program, as
// above.
Text ReadIniFile(const Text& path);
// The value of key in section of content read by ReadIniFile.
Text IniValue(const Text& content, const Text& section, const Text& key);
