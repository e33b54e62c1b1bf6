// One copy of the program per terminal directory, and a terminal directory
// of its operator's own. The window stack file and
// the browse line file live in the terminal directory (TempDir), so two
// copies working on one directory would overwrite each other's files and
// garble both screens. At start-up the directory is created when it is
// missing, and a lock is taken on a file in it; the lock lasts as long as
// the process, however it ends (the system drops it with the process).
//
// The terminal directories (TempDir and TerminalDir) hold the program's
// private files (the window stack, the browse lines, the calculator tape).
// In a directory where other users may create, delete and rename files, one
// of them could put a file of their choosing in the place of ours; the
// private files are opened so that this never reaches the operator's other
// files (app/safe_files.h), and such a directory is refused outright: a
// directory writable by its group or by everyone passes only with the
// sticky bit (as /tmp has), which lets nobody but a file's owner remove or
// rename it.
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
// when TempDir cannot be created or written, when TempDir or TerminalDir
// may be written by other users (SharedDirectoryProblem), or when another
// process holds its lock. Calling it again while the lock is held on the same directory
// keeps that lock; on another directory it moves the lock there.
bool ClaimTerminalDirectory(Text& refusal);

// The message, in the session language and naming the directory, when
// users other than its owner may write to the directory without the sticky
// bit; empty when they may not, or when it cannot be looked at (a missing
// directory is reported where a file in it is needed). An empty text is the
// current directory.
Text SharedDirectoryProblem(const Text& directory);

// Gives the lock up. The program never does (its end does); for tests.
void ReleaseTerminalDirectory();
