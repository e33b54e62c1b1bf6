// Start-up to the first drawn form on a demo installation (made once by
// ludraken-data and kept in the temporary directory).
// - BM_StartUpToFirstForm, in this process: session configuration, form
//   file, the screen cleared and form 1 drawn, the four data files opened,
//   then the data files closed again for the next round.
// - BM_ProgramToFirstForm and its anchor BM_MinimalNcursesScreen, as whole
//   processes on a pseudo-terminal of 80 x 25: from the fork until the
//   terminal has received the first form (its "Codi de finca" label) or,
//   for the anchor, a minimal ncurses program's one full screen (its last
//   text, "READY"). The program is then hung up and reaped outside the
//   timing.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <poll.h>
#include <pty.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "console/virtual_console.h"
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
        state.PauseTiming();
        ShutDown();
        state.ResumeTiming();
    }
}
BENCHMARK(BM_StartUpToFirstForm)->Unit(benchmark::kMillisecond);

#if defined(LUDRAKEN_PROGRAM) && defined(MINIMAL_SCREEN)

// Starts program on a new pseudo-terminal of 80 x 25 with environment
// (NAME=value entries added to this process's), and returns the seconds
// until marker has arrived on the terminal; negative when it never does
// (within 10 s) or the start fails. The process is hung up and reaped.
double SecondsToMarker(const std::string& program, const std::vector<std::string>& environment,
                       const std::string& marker) {
    winsize size{};
    size.ws_row = 25;
    size.ws_col = 80;
    int master = -1;
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = forkpty(&master, nullptr, nullptr, &size);
    if (pid < 0) return -1;
    if (pid == 0) {
        for (const std::string& entry : environment) putenv(const_cast<char*>(entry.c_str()));
        execl(program.c_str(), program.c_str(), static_cast<char*>(nullptr));
        _exit(127);
    }
    std::string seen;
    double seconds = -1;
    const auto deadline = start + std::chrono::seconds(10);
    while (std::chrono::steady_clock::now() < deadline) {
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 100) <= 0) continue;
        char bytes[8192];
        const ssize_t n = read(master, bytes, sizeof bytes);
        if (n <= 0) break;
        seen.append(bytes, static_cast<std::size_t>(n));
        if (seen.find(marker) != std::string::npos) {
            seconds =
                std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
            break;
        }
    }
    kill(pid, SIGHUP);
    // Whatever the process still writes is drained so that it never blocks.
    for (int status = 0; waitpid(pid, &status, WNOHANG) == 0;) {
        char bytes[8192];
        pollfd ready{master, POLLIN, 0};
        if (poll(&ready, 1, 10) > 0 && read(master, bytes, sizeof bytes) <= 0) {
            waitpid(pid, &status, 0);
            break;
        }
    }
    close(master);
    return seconds;
}

void RunProcess(benchmark::State& state, const std::string& program,
                const std::vector<std::string>& environment, const std::string& marker) {
    for (auto _ : state) {
        const double seconds = SecondsToMarker(program, environment, marker);
        if (seconds < 0) {
            state.SkipWithError(("no \"" + marker + "\" from " + program).c_str());
            return;
        }
        state.SetIterationTime(seconds);
    }
}

void BM_ProgramToFirstForm(benchmark::State& state) {
    if (!MakeDemo()) {
        state.SkipWithError("cannot create the demo installation (build ludraken-data first)");
        return;
    }
    const std::string root = Root() + "/";
    RunProcess(state, LUDRAKEN_PROGRAM,
               {"NUVROOT=" + root, "NUVTMP=" + root + "TERM-bench/", "TERM=xterm-256color",
                "LANG=C.UTF-8"},
               "Codi de finca");
}

void BM_MinimalNcursesScreen(benchmark::State& state) {
    RunProcess(state, MINIMAL_SCREEN, {"TERM=xterm-256color", "LANG=C.UTF-8"}, "READY");
}

BENCHMARK(BM_MinimalNcursesScreen)->UseManualTime()->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ProgramToFirstForm)->UseManualTime()->Unit(benchmark::kMillisecond);

#endif

}  // namespace

BENCHMARK_MAIN();
