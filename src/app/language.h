// Translation of the program's Catalan screen texts into the session
// language through the language file LOCALE\<program>.LNG.
#pragma once

#include "app/basic_types.h"

// The text in LanguageCode's language, or the text itself when there is no
// translation (or the language is Catalan). A language file longer than
// kMaxWholeFileBytes (app/safe_files.h), or one that is not a regular file,
// ends the program with a message naming it.
Text TranslateText(const Text& text);

// Base name of the language file; empty until the first translation, which
// sets it to ProgramName.
extern Text LanguageFileName;
