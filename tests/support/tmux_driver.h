// Runs a command in a detached tmux session of 80 x 25 on a private server,
// for end-to-end tests of the program on a real terminal emulator: send keys,
// wait for screen content, capture the screen (UTF-8) and the cursor.
#pragma once

#include <string>

#include "support/scratch_dir.h"

struct TmuxCursor {
    int row = 0;     // 1-based
    int column = 0;  // 1-based
    bool visible = false;
    bool alternate_screen = false;
};

class TmuxSession {
  public:
    // True when a tmux binary can be run.
    static bool Available();

    TmuxSession();
    ~TmuxSession();  // kills the private server
    TmuxSession(const TmuxSession&) = delete;
    TmuxSession& operator=(const TmuxSession&) = delete;

    // Starts the shell command in the pane, with TERM=tmux-256color and a
    // UTF-8 locale. The pane stays after the command ends.
    bool Start(const std::string& shell_command);

    // tmux key names ("Escape", "F1", "C-Left", "M-x") or, with SendText,
    // literal UTF-8 text.
    void SendKeys(const std::string& key_names);
    void SendText(const std::string& utf8);

    // The whole pane, rows joined with "\n" (trailing blanks of a row cut by
    // tmux). With attributes, the SGR sequences tmux reports are kept.
    std::string Capture(bool with_attributes = false);
    TmuxCursor Cursor();
    // Whether the pane's command has ended.
    bool CommandEnded();

    // Appends every byte the pane's programs write from now on to the file,
    // as the terminal receives it (escape sequences included).
    void RecordOutput(const std::string& path);
    // Sets the size of the pane's terminal device as stty would; the
    // program in the foreground is told of it (SIGWINCH), while the tmux
    // window keeps its own size.
    bool SetTerminalSize(int rows, int columns);

    // Polls the screen until it contains the text; false at the deadline.
    bool WaitFor(const std::string& text, int timeout_ms = 5000);
    bool WaitUntilEnded(int timeout_ms = 5000);

  private:
    std::string Tmux(const std::string& arguments);
    // The server's socket lives in a scratch directory of its own: tmux
    // leaves the socket file behind when its server is killed.
    test_support::ScratchDir socket_dir_{"ludraken-tmux-"};
    std::string socket_;
};

// The deadline for a wait of timeout_ms: several times longer, because a
// sanitizer build on a busy machine runs many times slower. A deadline only
// matters when a test is failing anyway.
int SlackMs(int timeout_ms);

// Quotes a text for /bin/sh.
std::string ShellQuote(const std::string& text);
