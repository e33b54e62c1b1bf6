// The program-wide text stack: texts pushed by one step and popped by a
// later one (the form hooks keep the cursor's cell there, the browse the
// position of its list). Each entry is the text followed by its length as 2
// bytes, low byte first, so the last entry can always be found from the end
// of the stack.
#pragma once

#include "app/basic_types.h"

// Pushes text; a text longer than 65535 bytes is cut to that length.
void PushText(const Text& text);

// The last text pushed, removed from the stack; the empty text when the
// stack is empty.
Text PopText();
