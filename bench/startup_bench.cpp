// Start-up to the first drawn form on a demo installation (made once by
// ludraken-data and kept in the temporary directory): session configuration,
// form file, the four data files opened, the screen cleared and form 1
// drawn, then the data files closed again for the next round.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <string>

#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/virtual_console.h"
#include "forms/form_driver.h"
#include "main/main_loop.h"

#ifndef LUDRAKEN_BINARY_DIR
#define LUDRAKEN_BINARY_DIR "."
#endif

namespace {

std::string Root() {
    return (std::filesystem::temp_directory_path() / "ludraken-bench-startup-v1").string();
}

bool MakeDemo() {
    if (std::filesystem::exists(Root() + "/DADES/CobramV.dat")) return true;
    const std::string command =
        std::string(LUDRAKEN_BINARY_DIR) + "/ludraken-data demo " + Root() + " >/dev/null";
    return std::system(command.c_str()) == 0;
}

void BM_StartUpToFirstForm(benchmark::State& state) {
    if (!MakeDemo()) {
        state.SkipWithError("cannot create the demo installation (build ludraken-data first)");
        return;
    }
    const std::string root = Root() + "/";
    ::setenv("NUVROOT", root.c_str(), 1);
    ::setenv("NUVTMP", (root + "TERM1/").c_str(), 1);
    StartVirtualConsole();
    for (auto _ : state) {
        Text refusal;
        if (!PrepareSession(refusal)) {
            state.SkipWithError(refusal.c_str());
            return;
        }
        StartUp();
        SetColourScheme("n");
        ClearScreen();
        DrawForm(1);
        state.PauseTiming();
        ShutDown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstForm)->Unit(benchmark::kMillisecond);

}  // namespace

BENCHMARK_MAIN();
