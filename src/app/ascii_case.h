// Letter case of plain ASCII letters, for names that compare without regard
// to case (INI sections and keys, currency letters). Bytes outside a-z, the
// accented letters of code page 850 included, are left as they are; the
// console's FoldUpper is the one that folds accents.
#pragma once

#include "app/basic_types.h"

// The text with a-z turned to A-Z.
inline Text UpperAscii(Text text) {
    for (char& c : text)
        if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
    return text;
}
