#include "app/shutdown.h"

#include <cstdio>
#include <cstdlib>

#include "console/console.h"

void EndProgramWithMessage(const Text& message) {
    EndConsole();
    std::fprintf(stderr, "ludraken: %s\n", message.c_str());
    std::exit(1);
}
