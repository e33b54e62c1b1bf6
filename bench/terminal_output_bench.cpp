// What one frame costs the terminal layer: a full redraw of a busy screen
// and the change of one cell (time per frame, bytes sent per frame).
#include <benchmark/benchmark.h>

#include <string>

#include "console/console.h"
#include "console/terminal_output.h"
#include "console/virtual_console.h"

namespace {

// A screen as busy as a form: every cell written, colours changing often,
// box-drawing and accented characters.
void DrawBusyScreen() {
    StartVirtualConsole();
    for (std::int16_t row = 1; row <= 25; ++row) {
        MoveCursor(row, 1);
        for (int column = 1; column <= 80; ++column) {
            SetColours(static_cast<std::int16_t>((row + column / 8) % 16),
                       static_cast<std::int16_t>(row % 8));
            WriteText(Text(1, static_cast<char>(column % 3 == 0 ? 0xC4 : 0x82 + column % 20)));
        }
    }
}

void BM_FullRedraw(benchmark::State& state) {
    DrawBusyScreen();
    const TerminalCapabilities capabilities{true, true};
    std::string out;
    for (auto _ : state) {
        ShownScreen shown;  // unknown: everything is sent
        out.clear();
        RenderScreenUpdate(Screen(), capabilities, shown, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_FullRedraw);

void BM_OneCellChange(benchmark::State& state) {
    DrawBusyScreen();
    const TerminalCapabilities capabilities{true, true};
    ShownScreen shown;
    std::string out;
    RenderScreenUpdate(Screen(), capabilities, shown, out);
    char next = 'a';
    for (auto _ : state) {
        MoveCursor(12, 40);
        WriteText(Text(1, next));
        next = next == 'z' ? 'a' : static_cast<char>(next + 1);
        out.clear();
        RenderScreenUpdate(Screen(), capabilities, shown, out);
        benchmark::DoNotOptimize(out.data());
    }
    state.counters["bytes"] = static_cast<double>(out.size());
}
BENCHMARK(BM_OneCellChange);

}  // namespace

BENCHMARK_MAIN();
