// Entry point: runs the enquiry (no arguments), or prints the version.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "console/console.h"
#include "main/main_loop.h"

#ifndef LUDRAKEN_VERSION
#define LUDRAKEN_VERSION "unknown"
#endif

int main(int argc, char** argv) {
    if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
        std::printf("ludraken %s\n", LUDRAKEN_VERSION);
        return 0;
    }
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
