// Month names and the connectors of the long date form, per language, as
// code page 850 texts.
#pragma once

#include "app/basic_types.h"

struct DateWords {
    const char* months[12];        // full names
    const char* before_consonant;  // before a month name beginning with a consonant
    const char* before_vowel;      // before a month name beginning with a vowel
    const char* before_day_or_year;
};

// The words for a language code: "SPA", "GLG", "OCI", anything else Catalan.
const DateWords& DateWordsFor(const Text& language);
