// The receipts screen on a receipts file of 1,000,000 receipts (built once
// and kept in the temporary directory): the first page of an estate drawn
// (and left with Esc), and one PgDn, with the bytes a terminal would be sent
// for it.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>

#include "app/packed_digits.h"
#include "app/session_config.h"
#include "bench_receipts.h"
#include "console/keyboard.h"
#include "console/screen_grid.h"
#include "console/terminal_output.h"
#include "console/virtual_console.h"
#include "data/data_files.h"
#include "data/record_layouts.h"
#include "enquiry/receipts_screen.h"
#include "recman/file_spec.h"
#include "recman/record_manager.h"

namespace {

namespace rec = layout::receipt;
using bench::CreatePath;
using bench::Engine;
using bench::OpenPath;

constexpr std::uint32_t kReceipts = 1000000;
// Estate 1 has the first 200,000 receipts (over 4,700 pages); estates 2 to
// 401 have 2,000 each. One receipt in ten is in a state that is not listed.
constexpr std::uint32_t kBigEstate = 200000;

std::string Root() {
    return (std::filesystem::temp_directory_path() / "ludraken-bench-enquiry-v1").string() + "/";
}

Text Code4(std::uint32_t value) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", value % 10000);
    return PackDigits(digits);
}

bool HasAllReceipts(const std::string& path) {
    Engine e;
    if (!std::filesystem::exists(path) || OpenPath(e, path, kOpenNormal) != 0) return false;
    std::uint32_t length = 1536;
    std::uint32_t count = 0;
    if (RecordCall(kOpStat, e.block, e.data, length, e.key, 255, 0) == 0) {
        std::memcpy(&count, e.data + 6, 4);
    }
    e.Call(kOpClose);
    return count == kReceipts;
}

// The installation under Root(): an empty owners file and the receipts.
void EnsureInstallation() {
    const std::string dades = Root() + "DADES/";
    std::filesystem::create_directories(dades);
    if (!std::filesystem::exists(dades + "PropietV.dat")) {
        CreatePath(dades + "PropietV.dat", layout::owner::kSize, 2, false);
    }
    const std::string receipts = dades + "CobramV.dat";
    if (HasAllReceipts(receipts)) return;
    CreatePath(receipts, rec::kSize, rec::kKeySize, true);
    Engine e;
    OpenPath(e, receipts, kOpenExclusive);
    e.Call(kOpBeginTransaction);
    for (std::uint32_t n = 0; n < kReceipts; ++n) {
        const std::string bytes = bench::Receipt(n, kBigEstate);
        std::memcpy(e.data, bytes.data(), bytes.size());
        e.Call(kOpInsert, static_cast<std::uint32_t>(bytes.size()));
    }
    e.Call(kOpEndTransaction);
    e.Call(kOpClose);
}

void OpenInstallation() {
    static bool open = false;
    if (open) return;
    open = true;
    EnsureInstallation();
    RootDir = Root();
    std::int16_t status = 0;
    OpenDataFile(kOwnersFile, RootDir + "DADES\\PropietV", OwnerRecord, status);
    OpenDataFile(kReceiptsFile, RootDir + "DADES\\CobramV", ReceiptRecord, status);
}

void ChooseEstate(std::uint32_t code) {
    std::memset(EstateRecord, ' ', sizeof EstateRecord);
    std::memcpy(EstateRecord, Code4(code).data(), 2);
}

// From entering the screen to the first page drawn, then Esc.
void BM_FirstPage(benchmark::State& state) {
    OpenInstallation();
    StartVirtualConsole();
    ChooseEstate(static_cast<std::uint32_t>(state.range(0)));
    SetIdleHook([](IdleReason, std::int32_t) { QueueKeys({keys::kEsc}); });
    for (auto _ : state) ShowEstateReceipts();
    SetIdleHook(nullptr);
}
BENCHMARK(BM_FirstPage)->Arg(1)->Arg(200)->Unit(benchmark::kMillisecond);

// One PgDn through the big estate: from the key to the next page drawn. The
// bytes are those the terminal layer would send for the change.
benchmark::State* paging = nullptr;
ShownScreen shown;
std::string out;
double bytes_sent = 0;
std::int64_t frames = 0;

// The first foot only starts the timing: the page before it is not a PgDn.
void OnPageFoot(IdleReason, std::int32_t) {
    const bool timing = frames > 0;
    if (timing) paging->PauseTiming();
    out.clear();
    RenderScreenUpdate(Screen(), TerminalCapabilities{}, shown, out);
    if (timing) bytes_sent += static_cast<double>(out.size());
    ++frames;
    if (timing) paging->ResumeTiming();
    QueueKeys({paging->KeepRunning() ? keys::kPgDn : keys::kEsc});
}

void BM_PageDown(benchmark::State& state) {
    OpenInstallation();
    StartVirtualConsole();
    ChooseEstate(1);
    paging = &state;
    shown = ShownScreen{};
    bytes_sent = 0;
    frames = 0;
    SetIdleHook(OnPageFoot);
    ShowEstateReceipts();
    SetIdleHook(nullptr);
    state.counters["bytes"] = frames > 1 ? bytes_sent / static_cast<double>(frames - 1) : 0;
}
BENCHMARK(BM_PageDown)->Iterations(2000)->Unit(benchmark::kMillisecond);

}  // namespace
BENCHMARK_MAIN();
