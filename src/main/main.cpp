// Entry point. The program works from its environment (NUVROOT, NUVTMP)
// and takes no arguments besides --help and --version, which answer without
// taking the terminal. Exit status 0, 1 when the program cannot start, 2 for
// arguments it does not take.
#include <unistd.h>

#include <cstdio>
#include <cstring>

#include "app/cp850.h"
#include "console/console.h"
#include "main/main_loop.h"

#ifndef LUDRAKEN_VERSION
#error "LUDRAKEN_VERSION comes from the project version in CMakeLists.txt"
#endif

namespace {

constexpr const char* kUsage =
    "usage: ludraken [--help | --version]\n"
    "\n"
    "The receipts enquiry of the property-management suite. It runs in a\n"
    "terminal of at least 80 x 25 and reads everything from its environment:\n"
    "  NUVROOT  the installation root (DADES/, ddf/, FORMS/, LOCALE/, AJUDA/,\n"
    "           Vesk.ini)\n"
    "  NUVTMP   the terminal's own directory (Sessio.ini, VeskTerm.ini and the\n"
    "           temporary files); created when missing, one program at a time\n"
    "  --help     shows this text\n"
    "  --version  shows the program's version\n";

// The operator's message (code page 850) on standard error, for the
// terminal, which speaks UTF-8.
void Report(const Text& message) {
    std::fprintf(stderr, "ludraken: %s\n", Cp850ToUtf8(message).c_str());
}

}  // namespace

int main(int argc, char** argv) {
    if (argc > 1) {
        if (argc == 2 && std::strcmp(argv[1], "--help") == 0) {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (argc == 2 && std::strcmp(argv[1], "--version") == 0) {
            std::printf("ludraken %s\n", LUDRAKEN_VERSION);
            return 0;
        }
        std::fprintf(stderr, "ludraken: unexpected argument '%s'\n", argv[1]);
        std::fputs(kUsage, stderr);
        return 2;
    }
    // Without a terminal no key could ever arrive and the form would wait
    // for ever; say so instead.
    if (!::isatty(STDIN_FILENO) || !::isatty(STDOUT_FILENO)) {
        std::fprintf(stderr, "ludraken: standard input and output must be a terminal\n");
        return 1;
    }
    Text refusal;
    if (!PrepareSession(refusal)) {
        Report(refusal);
        return 1;
    }
    StartConsole();
    StartUp();
    RunMainLoop();
    ShutDown();
    EndConsole();
    return 0;
}
