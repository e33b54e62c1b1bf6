// A small program on the console layer for the end-to-end tests: clears the
// screen in the normal colours with the cursor hidden, draws a line, echoes
// keys until Esc (or ends through a signal when asked), then gives the
// terminal back. Modes: "segv" and "term" raise that signal on "s" and "t";
// "clip" copies a long text to the clipboard on "c"; "command" runs a
// foreground command on "h" with the console suspended; "mouse" shows mouse
// button releases.
#include <spawn.h>
#include <sys/wait.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"

extern char** environ;

int main(int argc, char** argv) {
    const std::string mode = argc > 1 ? argv[1] : "";
    StartConsole();
    SetCursor(0);
    SetColours(7, 0);
    ClearScreen();
    MoveCursor(1, 1);
    SetColours(15, 1);
    WriteText("Ludraken \x82s a punt \xD5");
    SetColours(7, 0);
    MoveCursor(25, 80);
    WriteText("#");
    if (mode == "mouse") SetMouseReporting(true);
    for (;;) {
        InputEvent event;
        if (!PollInput(event)) continue;
        if (event.kind == InputEvent::kMouseRelease) {
            char line[64];
            std::snprintf(line, sizeof line, "click %d %d button %d   ", event.row, event.column,
                          event.button);
            MoveCursor(5, 1);
            WriteText(line);
            continue;
        }
        if (event.kind != InputEvent::kKey) continue;
        if (event.character == 27) break;
        if (mode == "segv" && event.character == 's') std::raise(SIGSEGV);
        if (mode == "term" && event.character == 't') std::raise(SIGTERM);
        if (mode == "clip" && event.character == 'c') {
            // More than a pipe holds, for a clipboard tool that reads nothing.
            SetClipboardText(Text(300000, 'a'));
            MoveCursor(4, 1);
            WriteText("copied");
            continue;
        }
        if (mode == "command" && event.character == 'h') {
            // A command in the foreground, as the help launcher runs one.
            SuspendConsole();
            char shell[] = "/bin/sh", option[] = "-c",
                 command[] = "echo child running; exec sleep 30";
            char* arguments[] = {shell, option, command, nullptr};
            pid_t child = 0;
            if (::posix_spawn(&child, shell, nullptr, nullptr, arguments, environ) == 0) {
                int status = 0;
                while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
                }
            }
            ResumeConsole();
            MoveCursor(4, 1);
            WriteText("resumed");
            continue;
        }
        char line[64];
        std::snprintf(line, sizeof line, "key %d scan %d shift %d ctrl %d alt %d   ",
                      event.character, event.scan, event.shift, event.left_ctrl, event.left_alt);
        MoveCursor(3, 1);
        WriteText(line);
    }
    EndConsole();
    std::printf("demo ended\n");
    return 0;
}
