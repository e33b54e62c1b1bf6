// What a test does at the moments the program would wait, through the
// virtual console's one idle hook: a key-wait hook for the polls that find
// no input (the program waits for a key: look at the screen, queue the next
// keys) and a sleep hook for the pauses (the data layer's waits for a lock).
// Setting either installs the idle hook; the session reset removes both.
#pragma once

#include <cstdint>

namespace test_support {

// Called whenever a poll of the virtual console finds no input; what it
// queues is read at once. nullptr: nothing.
void OnKeyWait(void (*hook)());

// Called whenever the program sleeps, with the milliseconds, once the
// virtual clock has advanced. nullptr: nothing.
void OnSleep(void (*hook)(std::int32_t milliseconds));

}  // namespace test_support
