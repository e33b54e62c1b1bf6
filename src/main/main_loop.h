// The spine of the program: start-up, the enquiry loop and shutdown, in the
// fixed order the other modules rely on.
#pragma once

#include "app/basic_types.h"

// The start-up steps that need no screen, run before the terminal is taken:
// binds the pop-ups' hot keys and lets the browse reach the form layer,
// hides the cursor, sets ProgramName, loads the session configuration, makes
// RootDir the current directory, claims the terminal directory (creating it
// when missing; refusing one others may write to), drops the window stack an
// earlier run left there and gives the console its texts in the session
// language.
// False, with the operator's message in refusal, when the program must not
// go on (the terminal directory cannot be used, or another copy works on it).
bool PrepareSession(Text& refusal);

// Loads the form file (a form 1 that could not be edited or left ends the
// program there), puts form 1 on the terminal, and opens the four data
// files (a file that cannot be opened ends the program there). After
// PrepareSession, with the console started.
void StartUp();

// Runs form 1 until the operator leaves it with Esc; any other ending key
// shows the estate's receipts in the alternate currency and runs the form
// again with its previous values.
void RunMainLoop();

// Closes the data files.
void ShutDown();
