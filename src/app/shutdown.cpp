#include "app/shutdown.h"

#include <cstdio>
#include <cstdlib>

#include "console/console.h"
#include "data/data_files.h"

void EndProgramWithMessage(const Text& message) {
    // The record manager's files go first, while the screen is still ours.
    std::int16_t status = 0;
    CloseDataFiles(status);
    EndConsole();
    std::fprintf(stderr, "ludraken: %s\n", message.c_str());
    std::exit(1);
}
