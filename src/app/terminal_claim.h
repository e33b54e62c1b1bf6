// One copy of the program per terminal directory. The window stack file and
// the browse line file live in the terminal directory (TempDir), so two
// copies working on one directory would overwrite each other's files and
// garble both screens. At start-up the directory is created when it is
// missing, and a lock is taken on a file in it; the lock lasts as long as
// the process, however it ends (the system drops it with the process).
#pragma once

#include "app/basic_types.h"

// The lock file, in the terminal directory.
constexpr const char* kTerminalLockFile = "Terminal.lck";

// Makes sure TempDir exists (creating it and the directories above it for
// the user alone) and takes the lock there; creates TerminalDir too when it
// is another directory and missing, without insisting. Call after
// LoadSessionConfig and the change to the root directory, with ProgramName
// set: the refusal is translated.
//
// Returns false, with refusal set to the operator's message in the session
// language (naming the directory, where its name came from, and what to do),
// when TempDir cannot be created or written, or when another process holds
// its lock. Calling it again while the lock is held on the same directory
// keeps that lock; on another directory it moves the lock there.
bool ClaimTerminalDirectory(Text& refusal);

// Gives the lock up. The program never does (its end does); for tests.
void ReleaseTerminalDirectory();
