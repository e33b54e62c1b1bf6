#include "app/shutdown.h"

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "console/cp850.h"
#include "data/data_files.h"

void EndProgramWithMessage(const Text& message) {
    // The record manager's files go first, while the screen is still ours.
    std::int16_t status = 0;
    CloseDataFiles(status);
    EndConsole();
    // The message is a program text (code page 850); the terminal speaks UTF-8.
    std::fprintf(stderr, "ludraken: %s\n", Cp850ToUtf8(message).c_str());
    std::exit(1);
}
