// Kept apart because <term.h> defines macros named like ordinary words
// (lines, columns, ...).
#include "console/terminal_caps.h"

#include <curses.h>
#include <term.h>

#include <cstdlib>
#include <cstring>

namespace {

// tigetstr gives a null pointer for an absent capability and (char*)-1 for a name that is not a
// string capability; both, and an empty string, count as not present.
bool Present(const char* value) {
    return value != nullptr && value != reinterpret_cast<const char*>(-1) && value[0] != '\0';
}

// Compares only the prefix's length, so "xterm-256color" matches "xterm".
bool StartsWith(const char* text, const char* prefix) {
    return std::strncmp(text, prefix, std::strlen(prefix)) == 0;
}

}  // namespace

TerminalDescription DescribeTerminal(int output_fd) {
    TerminalDescription description;
    description.enter_screen = "\x1b[?1049h";
    description.leave_screen = "\x1b[?1049l";
    const char* term = std::getenv("TERM");
    if (term == nullptr) term = "";
    // Terminals known to take DECSCUSR even where terminfo does not say so.
    const bool xterm_like = StartsWith(term, "xterm") || StartsWith(term, "tmux") ||
                            StartsWith(term, "screen") || StartsWith(term, "rxvt") ||
                            StartsWith(term, "alacritty") || StartsWith(term, "foot") ||
                            StartsWith(term, "kitty") || StartsWith(term, "wezterm") ||
                            StartsWith(term, "vte") || StartsWith(term, "gnome");
    // The TERM guess is only the starting value: terminfo below may turn cursor shapes on but
    // never off.
    description.output.cursor_shape = xterm_like;
    description.output.sixteen_colours = xterm_like;

    int error = 0;
    // Without a terminfo entry for TERM the guessed defaults are returned.
    if (setupterm(nullptr, output_fd, &error) != OK) return description;
    const int colours = tigetnum(const_cast<char*>("colors"));
    // Only a positive count overrides the guess: 8 colours turns sixteen colours off even for an
    // xterm-like TERM.
    if (colours > 0) description.output.sixteen_colours = colours >= 16;
    if (Present(tigetstr(const_cast<char*>("Ss")))) description.output.cursor_shape = true;
    const char* enter = tigetstr(const_cast<char*>("smcup"));
    const char* leave = tigetstr(const_cast<char*>("rmcup"));
    // Both are taken or neither, so an entry's smcup is never paired with the default leave
    // sequence.
    if (Present(enter) && Present(leave)) {
        description.enter_screen = enter;
        description.leave_screen = leave;
    }
    // The strings were copied into the description first, so freeing the terminal data here leaves
    // them intact.
    del_curterm(cur_term);
    return description;
}
