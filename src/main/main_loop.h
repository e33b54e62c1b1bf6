// The spine of the program: start-up, the enquiry loop and shutdown, in the
// fixed order the other modules rely on.
#pragma once

// Binds the pop-ups' hot keys and lets the browse reach the form layer,
// hides the cursor, loads the session configuration, makes RootDir the
// current directory, sets ProgramName, loads the form file and opens the four
// data files (a file that cannot be opened ends the program there).
void StartUp();

// Runs form 1 until the operator leaves it with Esc; any other ending key
// shows the estate's receipts in the alternate currency and runs the form
// again with its previous values.
void RunMainLoop();

// Closes the data files.
void ShutDown();
