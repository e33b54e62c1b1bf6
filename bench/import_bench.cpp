// `ludraken-data import` of a receipts CSV against its anchor, the sqlite3
// shell's `.import` of the same file into a table of the same columns with
// an index on the columns of the engine's receipts key (estate, unit, date,
// series), each timed as a whole process: wall time, and peak resident
// memory from wait4's rusage. Each iteration imports into a fresh
// installation and a fresh database; the reported time is the tool's, with
// the anchor's time, both peaks and the ratio beside it as counters.
//
// The CSV files are generated once into a cache directory and kept for later
// runs: $LUDRAKEN_BENCH_CACHE, else <build>/bench-cache/import (about 30 MB a
// million rows, and the same again for the installation and the database
// while they are imported). The arguments are the number of rows and
// whether they are shuffled (1) or in key order (0, as export writes them):
//
//   build/bench/import_bench --benchmark_filter='BM_Import/100000/'      # seconds
//   build/bench/import_bench --benchmark_filter='BM_Import/1000000/0'    # half a minute
//   build/bench/import_bench --benchmark_filter='BM_Import/10000000/0'   # minutes
//   build/bench/import_bench --benchmark_filter='BM_Import/10000000/1'   # minutes
//   build/bench/import_bench                                             # all of them
//
// Peak memory of a process started by fork includes what the benchmark
// process itself held when it forked (a few MB): the files are generated in
// a child process of their own so that it stays small.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#ifndef LUDRAKEN_BINARY_DIR
#define LUDRAKEN_BINARY_DIR "."
#endif

namespace {

namespace fs = std::filesystem;

fs::path CacheDir() {
    const char* dir = std::getenv("LUDRAKEN_BENCH_CACHE");
    return dir != nullptr && *dir != '\0'
               ? fs::path(dir)
               : fs::path(LUDRAKEN_BINARY_DIR) / "bench-cache" / "import";
}

// Row i of the receipts in key order: twelve a unit (one a month of 2023),
// 999 units an estate, estates from 1; up to 11,976,012 rows stay within
// codes 1..999.
int RowText(std::uint64_t i, char* out, std::size_t size) {
    const std::uint64_t pair = i / 12, month = i % 12 + 1;
    const std::uint64_t estate = pair / 999 + 1, unit = pair % 999 + 1;
    const std::uint64_t cents = i * 7919 % 250000;
    return std::snprintf(
        out, size, "%llu,%llu,2023-%02llu-01,1,%llu.%02llu,%c\n",
        static_cast<unsigned long long>(estate), static_cast<unsigned long long>(unit),
        static_cast<unsigned long long>(month), static_cast<unsigned long long>(cents / 100),
        static_cast<unsigned long long>(cents % 100), "PPDC"[i % 4]);
}

bool WriteCsv(const fs::path& path, std::uint64_t rows, bool shuffled) {
    const fs::path partial = path.string() + ".partial";
    std::FILE* out = std::fopen(partial.c_str(), "w");
    if (out == nullptr) return false;
    std::fputs("estate,unit,date,series,amount,state\n", out);
    std::vector<std::uint32_t> order;
    if (shuffled) {
        order.resize(rows);
        for (std::uint64_t i = 0; i < rows; ++i) order[i] = static_cast<std::uint32_t>(i);
        std::mt19937_64 random(16);
        for (std::uint64_t i = rows; i > 1; --i) {
            std::swap(order[i - 1], order[random() % i]);
        }
    }
    char row[96];
    for (std::uint64_t i = 0; i < rows; ++i) {
        const int n = RowText(shuffled ? order[i] : i, row, sizeof row);
        std::fwrite(row, 1, static_cast<std::size_t>(n), out);
    }
    const bool ok = std::fclose(out) == 0;
    std::error_code ec;
    if (ok) fs::rename(partial, path, ec);
    return ok && !ec;
}

// The CSV file of that many rows, made in a child process when it is not in
// the cache yet; empty on failure.
std::string CachedCsv(std::uint64_t rows, bool shuffled) {
    std::error_code ec;
    fs::create_directories(CacheDir(), ec);
    const fs::path path = CacheDir() / ("receipts-" + std::to_string(rows) +
                                        (shuffled ? "-shuffled" : "-in-order") + ".csv");
    if (fs::exists(path)) return path.string();
    const pid_t pid = ::fork();
    if (pid == 0) ::_exit(WriteCsv(path, rows, shuffled) ? 0 : 1);
    int status = 0;
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status) ||
        WEXITSTATUS(status) != 0) {
        return "";
    }
    return path.string();
}

struct Measured {
    bool ok = false;
    double seconds = 0;
    double peak_mb = 0;
};

// Runs argv with standard input from input (empty: /dev/null), its output
// into log; wall time and peak memory.
Measured RunTimed(const std::vector<std::string>& argv, const std::string& input,
                  const std::string& log) {
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
    args.push_back(nullptr);
    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        const int in = ::open(input.empty() ? "/dev/null" : input.c_str(), O_RDONLY);
        const int out = ::open(log.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
        if (in < 0 || out < 0) ::_exit(127);
        ::dup2(in, 0);
        ::dup2(out, 1);
        ::dup2(out, 2);
        ::execv(args[0], args.data());
        ::_exit(127);
    }
    Measured m;
    int status = 0;
    rusage usage{};
    if (pid < 0 || ::wait4(pid, &status, 0, &usage) != pid) return m;
    m.seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    m.peak_mb = static_cast<double>(usage.ru_maxrss) / 1024.0;
    m.ok = WIFEXITED(status) && WEXITSTATUS(status) == 0;
    return m;
}

bool Quiet(const std::string& command) {
    return std::system((command + " >/dev/null 2>&1").c_str()) == 0;
}

void BM_Import(benchmark::State& state) {
    const auto rows = static_cast<std::uint64_t>(state.range(0));
    const bool shuffled = state.range(1) != 0;
    const std::string tool = std::string(LUDRAKEN_BINARY_DIR) + "/ludraken-data";
    const std::string sqlite = "/usr/bin/sqlite3";
    if (!fs::exists(tool) || !fs::exists(sqlite)) {
        state.SkipWithError("needs build/ludraken-data and /usr/bin/sqlite3");
        return;
    }
    const std::string csv = CachedCsv(rows, shuffled);
    if (csv.empty()) {
        state.SkipWithError("cannot write the CSV file into the cache directory");
        return;
    }
    const fs::path dir = CacheDir();
    const std::string root = (dir / "root").string(), database = (dir / "anchor.db").string();
    const std::string script = (dir / "anchor.sql").string(), log = (dir / "last-run.log").string();
    {
        std::FILE* sql = std::fopen(script.c_str(), "w");
        if (sql == nullptr) {
            state.SkipWithError("cannot write the sqlite3 script");
            return;
        }
        std::fprintf(sql,
                     "CREATE TABLE receipts(estate INTEGER, unit INTEGER, date TEXT,"
                     " series INTEGER, amount REAL, state TEXT);\n"
                     "CREATE INDEX receipts_key ON receipts(estate, unit, date, series);\n"
                     ".mode csv\n"
                     ".import --skip 1 %s receipts\n",
                     csv.c_str());
        std::fclose(sql);
    }
    double tool_s = 0, anchor_s = 0, tool_mb = 0, anchor_mb = 0;
    for (auto _ : state) {
        std::error_code ec;
        fs::remove_all(root, ec);
        fs::remove(database, ec);
        if (!Quiet(tool + " init " + root)) {
            state.SkipWithError("ludraken-data init failed");
            return;
        }
        const Measured t = RunTimed({tool, "import", root, "receipts", csv}, "", log);
        if (!t.ok) {
            state.SkipWithError(("ludraken-data import failed; see " + log).c_str());
            return;
        }
        const Measured a = RunTimed({sqlite, database}, script, log);
        if (!a.ok) {
            state.SkipWithError(("sqlite3 .import failed; see " + log).c_str());
            return;
        }
        state.SetIterationTime(t.seconds);
        tool_s += t.seconds;
        anchor_s += a.seconds;
        tool_mb = std::max(tool_mb, t.peak_mb);
        anchor_mb = std::max(anchor_mb, a.peak_mb);
    }
    std::error_code ec;
    fs::remove_all(root, ec);
    fs::remove(database, ec);
    const double n = static_cast<double>(state.iterations());
    state.counters["tool_s"] = tool_s / n;
    state.counters["sqlite3_s"] = anchor_s / n;
    state.counters["ratio"] = tool_s / anchor_s;
    state.counters["tool_peak_MB"] = tool_mb;
    state.counters["sqlite3_peak_MB"] = anchor_mb;
}
BENCHMARK(BM_Import)
    ->Args({100'000, 0})
    ->Args({100'000, 1})
    ->Args({1'000'000, 0})
    ->Args({10'000'000, 0})
    ->Args({10'000'000, 1})
    ->Iterations(1)
    ->UseManualTime()
    ->Unit(benchmark::kSecond);

}  // namespace
BENCHMARK_MAIN();
