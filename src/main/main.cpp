// Entry point: takes no arguments and returns no exit code of its own.
#include <unistd.h>

#include <cstdio>

#include "console/console.h"
#include "main/main_loop.h"

int main() {
    // Without a terminal no key could ever arrive and the form would wait
    // for ever; say so instead.
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "ludraken: standard input and output must be a terminal\n");
        return 1;
    }
    StartConsole();
    StartUp();
    RunMainLoop();
    ShutDown();
    EndConsole();
    return 0;
}
