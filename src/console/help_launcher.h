// The suite's help launcher: under the "WIN" environment help is an HTML
// document opened by the launcher program KIVORA, run through the command
// interpreter.
#pragma once

#include "app/basic_types.h"

// The command text handed to the interpreter: "KIVORA AJUDA\" + topic + ".HTM".
Text HelpLauncherCommand(const Text& topic);

// Runs the command through COMSPEC ("/C") or, where COMSPEC is unset,
// /bin/sh ("-c", the document quoted so that its backslash reaches the
// launcher), with the terminal handed to it, and waits for it to end.
// Its outcome is not checked. A topic holding anything but letters, digits,
// "_", "-" and "." runs nothing, since the interpreter would read it as
// commands of its own. False when nothing was run.
bool RunHelpLauncher(const Text& topic);
