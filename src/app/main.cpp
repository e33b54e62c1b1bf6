// Entry point: takes no arguments and returns no exit code of its own.
#include "app/main_loop.h"
#include "console/console.h"

int main() {
    StartConsole();
    StartUp();
    RunMainLoop();
    ShutDown();
    EndConsole();
    return 0;
}
