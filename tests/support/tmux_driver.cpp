/*
 * Drives tmux from the tests through the shell. Each call builds a tmux command line for a private
 * server whose socket lives in socket_dir_, runs it with popen and returns what tmux printed.
 * Start must come first, because every other call names the session e2e that it creates; the
 * destructor kills the server. WaitFor and WaitUntilEnded poll Capture or CommandEnded every 20 ms
 * against the monotonic clock, until a deadline stretched by SlackMs.
 */
#include "support/tmux_driver.h"

#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

namespace {

// Collects the command's whole standard output. When popen fails, the result is empty, and callers
// read that as a failed tmux call; the exit status from pclose is dropped.
std::string Run(const std::string& command) {
    std::string out;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0) out.append(buffer, count);
        ::pclose(pipe);
    }
    return out;
}

void PauseMs(int ms) {
    // Splits milliseconds into seconds and nanoseconds: 1500 gives 1 s and 500000000 ns, keeping
    // the nanosecond field below one second as nanosleep requires.
    timespec pause{ms / 1000, (ms % 1000) * 1000000L};
    nanosleep(&pause, nullptr);
}

// Monotonic, so a change of the wall clock cannot stretch a wait or cut it short.
long long NowMs() {
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<long long>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

}  // namespace

// Inside single quotes, /bin/sh takes every byte literally. Each single quote becomes the four
// characters quote, backslash, quote, quote, which close the quoting, add an escaped quote and
// reopen it, so it's becomes 'it'\''s'.
std::string ShellQuote(const std::string& text) {
    std::string quoted = "'";
    for (char c : text) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

bool TmuxSession::Available() {
    return std::system("tmux -V >/dev/null 2>&1") == 0;
}

// socket_dir_ is declared before socket_, so it is constructed first and its path is ready here.
TmuxSession::TmuxSession() : socket_(socket_dir_ / "socket") {}

TmuxSession::~TmuxSession() {
    Tmux("kill-server");
}

std::string TmuxSession::Tmux(const std::string& arguments) {
    // -f /dev/null keeps any user configuration out of the session. Errors are discarded, so a
    // failed call just returns empty output.
    return Run("tmux -u -S " + ShellQuote(socket_) + " -f /dev/null " + arguments + " 2>/dev/null");
}

bool TmuxSession::Start(const std::string& shell_command) {
    const std::string inner =
        "env TERM=tmux-256color LANG=C.UTF-8 LC_ALL=C.UTF-8 sh -c " + ShellQuote(shell_command);
    // Quoted in two layers: the inner ShellQuote is for the pane's sh -c, and ShellQuote(inner)
    // makes the outer shell pass the whole env line to tmux as one argument.
    Run("LC_ALL=C.UTF-8 tmux -u -S " + ShellQuote(socket_) +
        " -f /dev/null new-session -d -s e2e -x 80 -y 25 " + ShellQuote(inner) + " 2>/dev/null");
    // Keeps the pane after its command ends, so CommandEnded can read pane_dead and Capture still
    // shows the last screen.
    Tmux("set-option -t e2e remain-on-exit on");
    // Run reports no exit status, so success is judged by the echo, which runs only when
    // has-session succeeds.
    return Tmux("has-session -t e2e && echo up").find("up") != std::string::npos;
}

void TmuxSession::SendKeys(const std::string& key_names) {
    Tmux("send-keys -t e2e " + key_names);
}

void TmuxSession::SendText(const std::string& utf8) {
    // -l sends the text as literal characters, so a word such as Escape is typed out rather than
    // taken as a key name.
    Tmux("send-keys -t e2e -l " + ShellQuote(utf8));
}

std::string TmuxSession::Capture(bool with_attributes) {
    std::string screen =
        Tmux(std::string("capture-pane -p -t e2e") + (with_attributes ? " -e" : ""));
    // Drops the newline that ends the last row, so rows are separated, not terminated, by
    // newlines.
    if (!screen.empty() && screen.back() == '\n') screen.pop_back();
    return screen;
}

TmuxCursor TmuxSession::Cursor() {
    TmuxCursor cursor;
    const std::string line =
        Tmux("display-message -p -t e2e '#{cursor_y} #{cursor_x} #{cursor_flag} #{alternate_on}'");
    int y = 0, x = 0, flag = 0, alternate = 0;
    // tmux counts rows and columns from 0. A reply that does not parse to four numbers leaves the
    // defaults: row 0 and a hidden cursor, which no real 1-based position matches.
    if (std::sscanf(line.c_str(), "%d %d %d %d", &y, &x, &flag, &alternate) == 4) {
        cursor.row = y + 1;
        cursor.column = x + 1;
        cursor.visible = flag != 0;
        cursor.alternate_screen = alternate != 0;
    }
    return cursor;
}

bool TmuxSession::CommandEnded() {
    // Tests only the reply's first character, so an empty reply from a failed call counts as not
    // ended.
    return Tmux("display-message -p -t e2e '#{pane_dead}'").rfind("1", 0) == 0;
}

void TmuxSession::RecordOutput(const std::string& path) {
    // -o opens a pipe only when none is open. The path is quoted inside the command, and the
    // command is quoted again as a whole, because tmux hands it to a shell.
    Tmux("pipe-pane -o -t e2e " + ShellQuote("cat >> " + ShellQuote(path)));
}

bool TmuxSession::SetTerminalSize(int rows, int columns) {
    std::string tty = Tmux("display-message -p -t e2e '#{pane_tty}'");
    while (!tty.empty() && (tty.back() == '\n' || tty.back() == ' ')) tty.pop_back();
    if (tty.empty()) return false;
    const std::string command = "stty -F " + ShellQuote(tty) + " rows " + std::to_string(rows) +
                                " cols " + std::to_string(columns) + " 2>/dev/null";
    return std::system(command.c_str()) == 0;
}

int SlackMs(int timeout_ms) {
    // A wait of 5000 ms gets a deadline of 20000 ms.
    return timeout_ms * 4;
}

bool TmuxSession::WaitFor(const std::string& text, int timeout_ms) {
    const long long deadline = NowMs() + SlackMs(timeout_ms);
    do {
        // The do-while checks the screen at least once, even with a timeout of 0 or less, so text
        // already on the screen is always found.
        if (Capture().find(text) != std::string::npos) return true;
        PauseMs(20);
    } while (NowMs() < deadline);
    return false;
}

bool TmuxSession::WaitUntilEnded(int timeout_ms) {
    const long long deadline = NowMs() + SlackMs(timeout_ms);
    do {
        if (CommandEnded()) return true;
        PauseMs(20);
    } while (NowMs() < deadline);
    return false;
}
