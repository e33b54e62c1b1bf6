// What the terminal named by TERM can do, from its terminfo entry.
#pragma once

#include <string>

#include "console/terminal_output.h"

struct TerminalDescription {
    TerminalCapabilities output;
    std::string enter_screen;  // alternate screen on (smcup), or the xterm default
    std::string leave_screen;  // alternate screen off (rmcup)
};

// Reads terminfo for TERM (through ncurses' setupterm on the given output
// descriptor). Without an entry: xterm-like defaults.
TerminalDescription DescribeTerminal(int output_fd);
