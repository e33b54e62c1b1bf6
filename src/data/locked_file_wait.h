// The wait of an open that finds its data file held exclusively by another
// process (status 85). The open is tried again every 3000 ms for as long as
// the lock lasts; meanwhile a box in the session language says which file is
// waited for and why, and that Esc ends the program. Keys typed during the
// wait are dropped, so that none of them reaches the form afterwards (an Esc
// followed later by a letter would otherwise read as Alt+letter). Not for use
// outside src/data.
#pragma once

#include <cstdint>

#include "app/basic_types.h"

// How long an open waits between two attempts.
constexpr std::int32_t kLockedFileWaitMs = 3000;

struct LockedFileWait {
    bool box_open = false;
};

// One wait of kLockedFileWaitMs before the next attempt to open the file at
// path (as the caller named it); the box opens with the first wait. Keys are
// looked at every 100 ms and dropped. False as soon as Esc is typed: the
// caller then gives up the open (the box is still open).
bool WaitForLockedFile(LockedFileWait& wait, const Text& path);

// After the last attempt: the box closes and the keys typed since the last
// look are dropped.
void EndLockedFileWait(LockedFileWait& wait);
