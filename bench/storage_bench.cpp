// The record engine's two storages side by side, in one run: the SQLite
// files and a PostgreSQL server over a local socket, each holding
// 1,000,000 receipts (LUDRAKEN_BENCH_RECEIPTS for another number) written by
// one import as `ludraken-data import` writes them (one transaction of
// inserts in key order). Then, on each: the receipts screen's first page
// and a PgDn, Get Next amortised, Get Equal, a record lock and unlock.
//
// The server is the one of LUDRAKEN_TEST_DATABASE: run under
// scripts/pg-cluster.sh (whose throwaway cluster runs without fsync, so the
// import figure is the server's work, not its disk's). Without it the server
// benchmarks report an error and the file ones run alone. The files are
// written to a temporary directory removed at the end.
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/packed_digits.h"
#include "app/session_config.h"
#include "bench_receipts.h"
#include "console/keyboard.h"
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

enum class Storage { kFiles, kServer };

std::uint32_t ReceiptCount() {
    const char* text = std::getenv("LUDRAKEN_BENCH_RECEIPTS");
    const long n = text ? std::atol(text) : 0;
    return n > 1000 ? static_cast<std::uint32_t>(n) : 1000000;
}

// Made afresh on every call: the clean-up at exit must not reach a static
// already destroyed.
std::string Root() {
    return (std::filesystem::temp_directory_path() /
            ("ludraken-bench-storages-" + std::to_string(::getpid())))
               .string() +
           "/";
}

struct Cleanup {
    ~Cleanup() {
        std::error_code ignored;
        std::filesystem::remove_all(Root(), ignored);
    }
} cleanup;

std::string Server() {
    const char* server = std::getenv("LUDRAKEN_TEST_DATABASE");
    return server ? server : "";
}

// Points the engine (and the data layer) at a storage; false when the
// server is missing.
bool Use(Storage storage) {
    if (storage == Storage::kServer && Server().empty()) return false;
    DataServer = storage == Storage::kServer ? Server() : "";
    DataSchema = "bench";
    SetRecordServer(DataServer, DataSchema);
    return true;
}

std::string ReceiptsPath() {
    return Root() + "DADES/CobramV.dat";
}

bool built[2] = {false, false};

// Writes the installation of a storage: an empty owners file and the
// receipts, in key order in one transaction. False on any failure.
bool Build(Storage storage) {
    std::filesystem::create_directories(Root() + "DADES");
    if (CreatePath(Root() + "DADES/PropietV.dat", layout::owner::kSize, 2, false) != 0 ||
        CreatePath(ReceiptsPath(), rec::kSize, rec::kKeySize, true) != 0) {
        return false;
    }
    const std::uint32_t count = ReceiptCount();
    std::vector<std::string> receipts;
    receipts.reserve(count);
    for (std::uint32_t n = 0; n < count; ++n) receipts.push_back(bench::Receipt(n, count / 5));
    Engine e;
    bool ok = OpenPath(e, ReceiptsPath(), kOpenExclusive) == 0 && e.Call(kOpBeginTransaction) == 0;
    for (std::uint32_t n = 0; ok && n < count; ++n) {
        std::memcpy(e.data, receipts[n].data(), rec::kSize);
        ok = e.Call(kOpInsert, rec::kSize) == 0;
    }
    ok = ok && e.Call(kOpEndTransaction) == 0;
    e.Call(kOpClose);
    built[static_cast<int>(storage)] = ok;
    return ok;
}

bool Ready(benchmark::State& state, Storage storage) {
    if (!Use(storage)) {
        state.SkipWithError("no server: run under scripts/pg-cluster.sh");
        return false;
    }
    if (!built[static_cast<int>(storage)] && !Build(storage)) {
        state.SkipWithError("the receipts could not be written");
        return false;
    }
    return true;
}

// One import of all the receipts, timed whole.
void BM_Import(benchmark::State& state, Storage storage) {
    if (!Use(storage)) {
        state.SkipWithError("no server: run under scripts/pg-cluster.sh");
        return;
    }
    for (auto _ : state) {
        if (!Build(storage)) state.SkipWithError("the receipts could not be written");
    }
    state.counters["receipts"] = ReceiptCount();
}

std::vector<std::string> SampleKeys() {
    std::vector<std::string> keys;
    const std::uint32_t count = ReceiptCount();
    for (std::uint32_t n = 0; n < count; n += 997) {
        keys.push_back(bench::Receipt(n, count / 5).substr(0, rec::kKeySize));
    }
    return keys;
}

void BM_GetEqual(benchmark::State& state, Storage storage) {
    if (!Ready(state, storage)) return;
    Engine e;
    OpenPath(e, ReceiptsPath(), kOpenNormal);
    const std::vector<std::string> keys = SampleKeys();
    std::size_t i = 0;
    for (auto _ : state) {
        std::memcpy(e.key, keys[i++ % keys.size()].data(), rec::kKeySize);
        if (e.Call(kOpGetEqual) != 0) state.SkipWithError("a receipt was not found");
    }
    e.Call(kOpClose);
}

void BM_GetNext(benchmark::State& state, Storage storage) {
    if (!Ready(state, storage)) return;
    Engine e;
    OpenPath(e, ReceiptsPath(), kOpenNormal);
    e.Call(kOpGetFirst);
    for (auto _ : state) {
        if (e.Call(kOpGetNext) != 0) e.Call(kOpGetFirst);
    }
    e.Call(kOpClose);
}

void BM_LockUnlock(benchmark::State& state, Storage storage) {
    if (!Ready(state, storage)) return;
    Engine e;
    OpenPath(e, ReceiptsPath(), kOpenNormal);
    std::uint32_t position = 1;
    const std::uint32_t count = ReceiptCount();
    for (auto _ : state) {
        std::memcpy(e.data, &position, 4);
        if (e.Call(kOpGetDirect + kLockBias) != 0) state.SkipWithError("no lock");
        e.Call(kOpUnlock);
        position = position * 7919 % count + 1;
    }
    e.Call(kOpClose);
}

// The data layer's files on the storage of the benchmark.
void OpenInstallation(Storage storage) {
    static int open = -1;
    if (open == static_cast<int>(storage)) return;
    std::int16_t status = 0;
    CloseDataFiles(status);
    RootDir = Root();
    OpenDataFile(kOwnersFile, RootDir + "DADES\\PropietV", OwnerRecord, status);
    OpenDataFile(kReceiptsFile, RootDir + "DADES\\CobramV", ReceiptRecord, status);
    open = static_cast<int>(storage);
}

void ChooseEstate(std::uint32_t code) {
    char digits[8];
    std::snprintf(digits, sizeof digits, "%04u", code);
    std::memset(EstateRecord, ' ', sizeof EstateRecord);
    std::memcpy(EstateRecord, PackDigits(digits).data(), 2);
}

// From entering the screen to its first page drawn, then Esc.
void BM_FirstPage(benchmark::State& state, Storage storage) {
    if (!Ready(state, storage)) return;
    OpenInstallation(storage);
    StartVirtualConsole();
    ChooseEstate(static_cast<std::uint32_t>(state.range(0)));
    SetIdleHook([](IdleReason, std::int32_t) { QueueKeys({keys::kEsc}); });
    for (auto _ : state) ShowEstateReceipts();
    SetIdleHook(nullptr);
}

// One PgDn through the big estate: from the key to the next page drawn.
benchmark::State* paging = nullptr;
void OnPageFoot(IdleReason, std::int32_t) {
    QueueKeys({paging->KeepRunning() ? keys::kPgDn : keys::kEsc});
}

void BM_PageDown(benchmark::State& state, Storage storage) {
    if (!Ready(state, storage)) return;
    OpenInstallation(storage);
    StartVirtualConsole();
    ChooseEstate(1);
    paging = &state;
    SetIdleHook(OnPageFoot);
    ShowEstateReceipts();
    SetIdleHook(nullptr);
}

BENCHMARK_CAPTURE(BM_Import, files, Storage::kFiles)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_Import, server, Storage::kServer)->Iterations(1)->Unit(benchmark::kSecond);
BENCHMARK_CAPTURE(BM_FirstPage, files, Storage::kFiles)
    ->Arg(1)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_FirstPage, server, Storage::kServer)
    ->Arg(1)
    ->Arg(200)
    ->Unit(benchmark::kMillisecond);
// Fewer PgDns than the big estate has pages (a page passes some 42 receipts).
const benchmark::IterationCount kPages =
    std::min<benchmark::IterationCount>(2000, ReceiptCount() / 250);
BENCHMARK_CAPTURE(BM_PageDown, files, Storage::kFiles)
    ->Iterations(kPages)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_PageDown, server, Storage::kServer)
    ->Iterations(kPages)
    ->Unit(benchmark::kMillisecond);
BENCHMARK_CAPTURE(BM_GetNext, files, Storage::kFiles);
BENCHMARK_CAPTURE(BM_GetNext, server, Storage::kServer);
BENCHMARK_CAPTURE(BM_GetEqual, files, Storage::kFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_GetEqual, server, Storage::kServer)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LockUnlock, files, Storage::kFiles)->Unit(benchmark::kMicrosecond);
BENCHMARK_CAPTURE(BM_LockUnlock, server, Storage::kServer)->Unit(benchmark::kMicrosecond);

}  // namespace

BENCHMARK_MAIN();
