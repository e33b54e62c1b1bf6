// A small program on the console layer for the end-to-end tests: clears the
// screen in the normal colours with the cursor hidden, draws a line, echoes
// keys until Esc (or ends through a signal when asked), then gives the
// terminal back.
#include <csignal>
#include <cstdio>
#include <cstring>
#include <string>

#include "console/console.h"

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
    for (;;) {
        InputEvent event;
        if (!PollInput(event) || event.kind != InputEvent::kKey) continue;
        if (event.character == 27) break;
        if (mode == "segv" && event.character == 's') std::raise(SIGSEGV);
        if (mode == "term" && event.character == 't') std::raise(SIGTERM);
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
