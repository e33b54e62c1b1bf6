// The record engine against its anchors, on a file of 1,000,000 receipts
// (built once and kept in the temporary directory):
// - Bare: the SQLite statement the engine runs, on a plain connection, one
//   statement (and so one read transaction) per call;
// - BareOpenStatement: one SQLite statement stepped from row to row, the
//   cheapest way SQLite has to walk a key;
// - Lmdb: the same records in an LMDB environment (key: the sort image and
//   the position; value: the record), read by one cursor in one read
//   transaction, and LmdbFreshSnapshot: a new snapshot and a seek per call,
//   which is what a read that must see other processes' writes costs there.
// Run: build/bench/recman_bench (the first run builds the files, ~10 s).
#include <benchmark/benchmark.h>
#include <sqlite3.h>
#ifdef LUDRAKEN_HAVE_LMDB
#include <lmdb.h>
#endif
#include <sys/resource.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "app/packed_digits.h"
#include "data/record_layouts.h"
#include "recman/file_spec.h"
#include "recman/record_manager.h"

namespace {

// EnsureFile rebuilds the file unless its stored record count equals this, and EngineDirect and
// BareDirect keep their positions within 1..kReceipts.
constexpr std::uint32_t kReceipts = 1000000;

// The name is fixed, so the file built by one run is found and reused by the next. The Bare
// connections open the same path with sqlite3_open_v2 and query its key0 and records tables
// directly.
std::string BenchPath() {
    return (std::filesystem::temp_directory_path() / "ludraken-bench-receipts-v1.dat").string();
}

// Estate is n / 2000 + 1 (500 estates of 2,000), unit is (n / 40) % 50 + 1, and the date is the
// first of a month picked by n % 40. For example, n = 4041 gives estate 3, unit 2 and date
// 20200201. Within one estate each block of 40 has its own unit, so estate, unit and date together
// differ for every n below kReceipts.
std::string Receipt(std::uint32_t n) {
    namespace r = layout::receipt;
    std::string rec(r::kSize, ' ');
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04u", n / 2000 + 1);
    rec.replace(r::kEstate, 2, PackDigits(digits));
    std::snprintf(digits, sizeof digits, "%04u", (n / 40) % 50 + 1);
    rec.replace(r::kUnit, 2, PackDigits(digits));
    std::snprintf(digits, sizeof digits, "%04u%02u01", 2020 + (n % 40) / 12, (n % 40) % 12 + 1);
    rec.replace(r::kDate, 4, PackDigits(digits));
    // The series is written as one raw byte, not through PackDigits.
    rec[r::kSeries] = static_cast<char>(0x81);
    // Amounts run from 10,000 to 99,999 and are copied in the machine's own byte order.
    const std::int32_t amount = static_cast<std::int32_t>(10000 + n % 90000);
    std::memcpy(&rec[r::kAmount], &amount, 4);
    // One receipt in seven gets 'D', all others 'P'.
    rec[r::kState] = n % 7 == 0 ? 'D' : 'P';
    return rec;
}

// The three buffers are handed to RecordCall as its position block, data buffer and key buffer.
// They live as long as the Engine, so one open file's state is carried from call to call.
struct Engine {
    char block[128] = {};
    char data[1536] = {};
    char key[256] = {};
    // The default length is the whole data buffer. EngineStep passes a key length of 0 for its
    // steps.
    std::int16_t Call(std::int16_t op, std::uint32_t length = 1536, std::uint8_t key_length = 255) {
        return RecordCall(op, block, data, length, key, key_length, 0);
    }
};

// The owner name goes into data with its NUL, and that length is passed. The path goes into key
// with its NUL, but its length is passed without it.
std::int16_t OpenEngine(Engine& e, std::int8_t mode = kOpenNormal) {
    std::string path = BenchPath();
    std::string owner = std::string(layout::kDataOwner) + '\0';
    std::memcpy(e.data, owner.data(), owner.size());
    std::memcpy(e.key, path.c_str(), path.size() + 1);
    std::uint32_t length = static_cast<std::uint32_t>(owner.size());
    return RecordCall(kOpOpen, e.block, e.data, length, e.key,
                      static_cast<std::uint8_t>(path.size()), mode);
}

// Builds the file when it is missing; reports the seconds the inserts took.
void EnsureFile() {
    // Checks at most once per process, so later benchmarks skip even the stat call.
    static bool done = false;
    if (done) return;
    done = true;
    Engine e;
    // Reuses the file only if it opens, stat succeeds and the 4 bytes at offset 6 of the stat
    // reply equal kReceipts. Any other outcome falls through to a full rebuild.
    if (std::filesystem::exists(BenchPath()) && OpenEngine(e) == 0) {
        std::uint32_t length = 1536;
        if (RecordCall(kOpStat, e.block, e.data, length, e.key, 255, 0) == 0) {
            std::uint32_t count = 0;
            std::memcpy(&count, e.data + 6, 4);
            if (count == kReceipts) {
                e.Call(kOpClose);
                return;
            }
        }
        // Closes the mismatched file before it is replaced.
        e.Call(kOpClose);
    }
    // One key over the first kKeySize bytes with duplicates allowed, matching what SampleImage
    // builds for its sort images.
    FileSpec spec;
    spec.record_length = layout::receipt::kSize;
    spec.page_size = 4096;
    spec.owner = layout::kDataOwner;
    KeySpec key;
    key.segments.push_back({0, layout::receipt::kKeySize, kSegDuplicates});
    key.length = layout::receipt::kKeySize;
    key.duplicates = true;
    spec.keys.push_back(key);
    std::string buffer = FileSpecBuffer(spec);
    std::string path = BenchPath();
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    // The length was taken before padding, so the engine is told the spec's own size while the
    // buffer it reads from is 1536 bytes.
    buffer.resize(1536, ' ');
    // Replacing clears a file left stale or with a short count by an earlier run.
    RecordCall(kOpCreate, e.block, buffer.data(), length, path.data(),
               static_cast<std::uint8_t>(path.size()), kCreateReplace);
    OpenEngine(e, kOpenExclusive);
    const auto start = std::chrono::steady_clock::now();
    // All million inserts share one transaction. The reported seconds cover the span from its
    // start to its end.
    e.Call(kOpBeginTransaction);
    for (std::uint32_t n = 0; n < kReceipts; ++n) {
        const std::string rec = Receipt(n);
        std::memcpy(e.data, rec.data(), rec.size());
        e.Call(kOpInsert, static_cast<std::uint32_t>(rec.size()));
    }
    e.Call(kOpEndTransaction);
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Written to stderr, apart from the benchmark's own report.
    std::fprintf(stderr, "inserted %u receipts in %.2f s\n", kReceipts, seconds);
    e.Call(kOpClose);
}

// Keys of existing receipts, spread over the file.
const std::vector<std::string>& SampleKeys() {
    // Every 997th receipt is sampled: n = 0, 997, …, 999,991, which makes 1,004 keys. The vector
    // is filled on first use and shared by all keyed benchmarks.
    static std::vector<std::string> keys;
    if (keys.empty()) {
        for (std::uint32_t n = 0; n < kReceipts; n += 997) {
            // A key is the record's first kKeySize bytes, as the engine's key 0 reads it.
            keys.push_back(Receipt(n).substr(0, layout::receipt::kKeySize));
        }
    }
    return keys;
}

// Each iteration copies the next sample key into the key buffer and runs the keyed op, wrapping
// round the samples. The status is kept only so the call is not optimised away.
void EngineKeyed(benchmark::State& state, std::int16_t op) {
    EnsureFile();
    Engine e;
    OpenEngine(e);
    const auto& keys = SampleKeys();
    std::size_t i = 0;
    for (auto _ : state) {
        std::memcpy(e.key, keys[i++ % keys.size()].data(), layout::receipt::kKeySize);
        benchmark::DoNotOptimize(e.Call(op));
    }
    e.Call(kOpClose);
}

// Positions at the first or last record, then steps one record per iteration. A nonzero status, as
// at the end of the file, starts again from that end, so that rewind call is also timed.
void EngineStep(benchmark::State& state, std::int16_t op) {
    EnsureFile();
    Engine e;
    OpenEngine(e);
    e.Call(op == kOpGetNext ? kOpGetFirst : kOpGetLast);
    for (auto _ : state) {
        if (e.Call(op, 1536, 0) != 0) e.Call(op == kOpGetNext ? kOpGetFirst : kOpGetLast);
    }
    // ru_maxrss is the peak of the whole benchmark process so far, including every benchmark run
    // before this one.
    struct rusage usage {};
    getrusage(RUSAGE_SELF, &usage);
    state.counters["max_rss_MB"] = static_cast<double>(usage.ru_maxrss) / 1024.0;
    e.Call(kOpClose);
}

// The position goes in the first 4 bytes of data. The next one is position × 7919 mod kReceipts +
// 1, always in 1..kReceipts. For example, 1 gives 7,920, and 7,920 gives 718,481.
void EngineDirect(benchmark::State& state) {
    EnsureFile();
    Engine e;
    OpenEngine(e);
    std::uint32_t position = 1;
    for (auto _ : state) {
        std::memcpy(e.data, &position, 4);
        benchmark::DoNotOptimize(e.Call(kOpGetDirect));
        position = position * 7919 % kReceipts + 1;
    }
    e.Call(kOpClose);
}

// The bare statements: the same SQL on a plain connection, copying the same
// columns out, without the engine around them.
struct Bare {
    sqlite3* db = nullptr;
    sqlite3_stmt* stmt = nullptr;
    // The statement is prepared once with SQLITE_PREPARE_PERSISTENT and reused for every iteration
    // through bind, step and reset.
    explicit Bare(const char* sql) {
        sqlite3_open_v2(BenchPath().c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
        sqlite3_prepare_v3(db, sql, -1, SQLITE_PREPARE_PERSISTENT, &stmt, nullptr);
    }
    ~Bare() {
        sqlite3_finalize(stmt);
        sqlite3_close(db);
    }
    // Steps once; copies image, position and data; resets.
    bool Step(std::string& image, std::int64_t& position, char* data) {
        // The columns are read in kHead's order: image, position, data. The reset ends the
        // statement after each row, so every call starts a new read.
        const bool row = sqlite3_step(stmt) == SQLITE_ROW;
        if (row) {
            image.assign(static_cast<const char*>(sqlite3_column_blob(stmt, 0)),
                         sqlite3_column_bytes(stmt, 0));
            position = sqlite3_column_int64(stmt, 1);
            std::memcpy(data, sqlite3_column_blob(stmt, 2), sqlite3_column_bytes(stmt, 2));
        }
        sqlite3_reset(stmt);
        return row;
    }
};

// CROSS JOIN makes SQLite keep key0 as the outer loop, so rows come out in key order. The trailing
// space lets the WHERE and ORDER BY clauses be appended directly.
const char* kHead =
    "SELECT k.image, k.position, r.data FROM key0 AS k CROSS JOIN records AS r"
    " ON r.position = k.position ";

// The keys are bound with SQLITE_STATIC because SampleKeys keeps them alive for the process. ORDER
// BY with LIMIT 1 returns the lowest position among equal images.
void BareKeyed(benchmark::State& state, const char* where) {
    EnsureFile();
    const std::string sql = std::string(kHead) + where + " ORDER BY k.image, k.position LIMIT 1";
    Bare bare(sql.c_str());
    const auto& keys = SampleKeys();
    std::string image;
    std::int64_t position = 0;
    char data[1536];
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& key = keys[i++ % keys.size()];
        sqlite3_bind_blob(bare.stmt, 1, key.data(), static_cast<int>(key.size()), SQLITE_STATIC);
        benchmark::DoNotOptimize(bare.Step(image, position, data));
    }
}

// Each step seeks past the last row seen by comparing (image, position) as a row value. Forward
// starts from an empty blob and position 0; backward starts from nine 0xFF bytes and INT64_MAX.
// When no row comes back, the walk restarts from that start.
void BareStep(benchmark::State& state, bool forward) {
    EnsureFile();
    const std::string sql =
        std::string(kHead) +
        (forward ? "WHERE (k.image, k.position) > (?1, ?2) ORDER BY k.image, k.position LIMIT 1"
                 : "WHERE (k.image, k.position) < (?1, ?2)"
                   " ORDER BY k.image DESC, k.position DESC LIMIT 1");
    Bare bare(sql.c_str());
    std::string image(forward ? "" : std::string(9, '\xFF'));
    std::int64_t position = forward ? 0 : INT64_MAX;
    char data[1536];
    for (auto _ : state) {
        // SQLITE_TRANSIENT makes SQLite copy the bytes, because Step rewrites image in the same
        // iteration.
        sqlite3_bind_blob(bare.stmt, 1, image.data(), static_cast<int>(image.size()),
                          SQLITE_TRANSIENT);
        sqlite3_bind_int64(bare.stmt, 2, position);
        if (!bare.Step(image, position, data)) {
            image = forward ? "" : std::string(9, '\xFF');
            position = forward ? 0 : INT64_MAX;
        }
    }
}

// Uses the same position sequence as EngineDirect, so both read the same records in the same
// order.
void BareDirect(benchmark::State& state) {
    EnsureFile();
    Bare bare("SELECT data FROM records WHERE position = ?1");
    std::int64_t position = 1;
    char data[1536];
    for (auto _ : state) {
        sqlite3_bind_int64(bare.stmt, 1, position);
        if (sqlite3_step(bare.stmt) == SQLITE_ROW) {
            std::memcpy(data, sqlite3_column_blob(bare.stmt, 0),
                        sqlite3_column_bytes(bare.stmt, 0));
        }
        sqlite3_reset(bare.stmt);
        benchmark::DoNotOptimize(data);
        position = position * 7919 % kReceipts + 1;
    }
}

// One statement over the whole key, stepped row after row (started again at
// the end): what SQLite costs per record when nothing is re-sought.
void BareOpenStatement(benchmark::State& state, bool forward) {
    EnsureFile();
    const std::string sql =
        std::string(kHead) +
        (forward ? "ORDER BY k.image, k.position" : "ORDER BY k.image DESC, k.position DESC");
    Bare bare(sql.c_str());
    std::string image;
    std::int64_t position = 0;
    char data[1536];
    for (auto _ : state) {
        // At the end of the key the statement is reset and stepped again, so the timing includes
        // one restart per full pass.
        if (sqlite3_step(bare.stmt) != SQLITE_ROW) {
            sqlite3_reset(bare.stmt);
            sqlite3_step(bare.stmt);
        }
        image.assign(static_cast<const char*>(sqlite3_column_blob(bare.stmt, 0)),
                     sqlite3_column_bytes(bare.stmt, 0));
        position = sqlite3_column_int64(bare.stmt, 1);
        std::memcpy(data, sqlite3_column_blob(bare.stmt, 2), sqlite3_column_bytes(bare.stmt, 2));
        benchmark::DoNotOptimize(data);
        benchmark::DoNotOptimize(position);
    }
    sqlite3_reset(bare.stmt);
}

#ifdef LUDRAKEN_HAVE_LMDB

// This is a directory, created by the Lmdb constructor, because mdb_env_open is given no
// MDB_NOSUBDIR.
std::string LmdbPath() {
    return (std::filesystem::temp_directory_path() / "ludraken-bench-receipts-v1.lmdb").string();
}

// The LMDB key of a record: its key 0 sort image, then its position
// big-endian, so that equal images keep position order as the engine's do.
std::string LmdbKey(const std::string& image, std::int64_t position) {
    // The position is appended as 8 bytes, most significant first, so byte order matches numeric
    // order. For example, 258 gives 00 00 00 00 00 00 01 02.
    std::string key = image;
    for (int shift = 56; shift >= 0; shift -= 8) {
        key += static_cast<char>((position >> shift) & 0xFF);
    }
    return key;
}

struct Lmdb {
    MDB_env* env = nullptr;
    MDB_dbi dbi = 0;
    bool ok = false;
    // The map size of 2^31 bytes caps how large the environment can grow. MDB_NOTLS keeps read
    // transactions from being tied to a thread slot. ok stays false if any step fails.
    Lmdb() {
        std::filesystem::create_directories(LmdbPath());
        ok = mdb_env_create(&env) == 0 && mdb_env_set_mapsize(env, std::size_t{1} << 31) == 0 &&
             mdb_env_open(env, LmdbPath().c_str(), MDB_NOTLS, 0644) == 0;
        MDB_txn* txn = nullptr;
        ok = ok && mdb_txn_begin(env, nullptr, 0, &txn) == 0 &&
             mdb_dbi_open(txn, nullptr, 0, &dbi) == 0 && mdb_txn_commit(txn) == 0;
    }
    ~Lmdb() { mdb_env_close(env); }
    // Counts the entries in a read transaction and returns 0 if the transaction cannot begin.
    std::size_t Entries() {
        MDB_stat st{};
        MDB_txn* txn = nullptr;
        if (mdb_txn_begin(env, nullptr, MDB_RDONLY, &txn) != 0) return 0;
        mdb_stat(txn, dbi, &st);
        mdb_txn_abort(txn);
        return st.ms_entries;
    }
};

// Copies the engine's file into the LMDB environment when it is not there.
Lmdb& LmdbFile() {
    // Fills at most once per process and skips filling when the environment already holds
    // kReceipts entries.
    static Lmdb lmdb;
    static bool filled = false;
    if (filled || !lmdb.ok) return lmdb;
    filled = true;
    if (lmdb.Entries() == kReceipts) return lmdb;
    EnsureFile();
    Bare bare((std::string(kHead) + "ORDER BY k.image, k.position").c_str());
    MDB_txn* txn = nullptr;
    mdb_txn_begin(lmdb.env, nullptr, 0, &txn);
    // Empties the database first, so a partial earlier copy is not mixed in.
    mdb_drop(txn, lmdb.dbi, 0);
    while (sqlite3_step(bare.stmt) == SQLITE_ROW) {
        const std::string image(static_cast<const char*>(sqlite3_column_blob(bare.stmt, 0)),
                                sqlite3_column_bytes(bare.stmt, 0));
        std::string key = LmdbKey(image, sqlite3_column_int64(bare.stmt, 1));
        MDB_val k{key.size(), key.data()};
        MDB_val v{static_cast<std::size_t>(sqlite3_column_bytes(bare.stmt, 2)),
                  const_cast<void*>(sqlite3_column_blob(bare.stmt, 2))};
        // MDB_APPEND needs keys in ascending order. The query's ORDER BY image, position, together
        // with LmdbKey's big-endian position, provides it. Every record goes in one write
        // transaction.
        mdb_put(txn, lmdb.dbi, &k, &v, MDB_APPEND);
    }
    sqlite3_reset(bare.stmt);
    mdb_txn_commit(txn);
    return lmdb;
}

// The sort image of a sample key, as the engine's key 0 orders it.
std::string SampleImage(const std::string& key) {
    FileSpec spec;
    spec.record_length = layout::receipt::kSize;
    KeySpec k;
    k.segments.push_back({0, layout::receipt::kKeySize, kSegDuplicates});
    k.length = layout::receipt::kKeySize;
    spec.keys.push_back(k);
    return SortImage(spec, spec.keys[0], key);
}

// A read transaction of the environment with one cursor in it; reset at
// once when fresh (each call then renews it).
struct LmdbReader {
    MDB_txn* txn = nullptr;
    MDB_cursor* cursor = nullptr;
    // When fresh, the snapshot is released at once, but the cursor stays open so each iteration
    // can renew both.
    LmdbReader(Lmdb& lmdb, bool fresh) {
        mdb_txn_begin(lmdb.env, nullptr, MDB_RDONLY, &txn);
        mdb_cursor_open(txn, lmdb.dbi, &cursor);
        if (fresh) mdb_txn_reset(txn);
    }
    ~LmdbReader() {
        mdb_cursor_close(cursor);
        mdb_txn_abort(txn);
    }
};

// One sort image per sample key, in the same order as SampleKeys.
std::vector<std::string> SampleImages() {
    std::vector<std::string> images;
    for (const std::string& key : SampleKeys()) images.push_back(SampleImage(key));
    return images;
}

// The images are built before the reader and the loop, so they are not timed. MDB_SET_RANGE finds
// the first key at or above a bare image, which is its lowest position.
void LmdbSeek(benchmark::State& state) {
    const std::vector<std::string> images = SampleImages();
    LmdbReader reader(LmdbFile(), false);
    MDB_cursor* cursor = reader.cursor;
    char data[1536];
    std::size_t i = 0;
    for (auto _ : state) {
        const std::string& image = images[i++ % images.size()];
        MDB_val k{image.size(), const_cast<char*>(image.data())}, v{};
        if (mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE) == 0)
            std::memcpy(data, v.mv_data, v.mv_size);
        benchmark::DoNotOptimize(data);
    }
}

// The whole walk runs in one snapshot. At either end it wraps to MDB_FIRST or MDB_LAST.
void LmdbStep(benchmark::State& state, bool forward) {
    LmdbReader reader(LmdbFile(), false);
    MDB_cursor* cursor = reader.cursor;
    MDB_val k{}, v{};
    char data[1536];
    for (auto _ : state) {
        if (mdb_cursor_get(cursor, &k, &v, forward ? MDB_NEXT : MDB_PREV) != 0) {
            mdb_cursor_get(cursor, &k, &v, forward ? MDB_FIRST : MDB_LAST);
        }
        std::memcpy(data, v.mv_data, v.mv_size);
        benchmark::DoNotOptimize(data);
    }
}

// Each call renews the read snapshot and seeks again from the last key:
// what stepping costs when every call must see the latest commits.
void LmdbFreshSnapshotNext(benchmark::State& state) {
    LmdbReader reader(LmdbFile(), true);
    MDB_txn* txn = reader.txn;
    MDB_cursor* cursor = reader.cursor;
    std::string last;
    char data[1536];
    for (auto _ : state) {
        mdb_txn_renew(txn);
        mdb_cursor_renew(txn, cursor);
        MDB_val k{last.size(), last.data()}, v{};
        // An empty last key starts from the first entry. Otherwise MDB_SET_RANGE finds the last
        // key again and MDB_NEXT moves past it, and a failure of either wraps to the first entry.
        int rc = last.empty() ? mdb_cursor_get(cursor, &k, &v, MDB_FIRST)
                              : mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE);
        if (rc == 0 && !last.empty()) rc = mdb_cursor_get(cursor, &k, &v, MDB_NEXT);
        if (rc != 0) rc = mdb_cursor_get(cursor, &k, &v, MDB_FIRST);
        // The key is copied out because k points into the snapshot, which mdb_txn_reset releases
        // at the end of the iteration.
        last.assign(static_cast<const char*>(k.mv_data), k.mv_size);
        std::memcpy(data, v.mv_data, v.mv_size);
        benchmark::DoNotOptimize(data);
        mdb_txn_reset(txn);
    }
}

void LmdbFreshSnapshotSeek(benchmark::State& state) {
    const std::vector<std::string> images = SampleImages();
    LmdbReader reader(LmdbFile(), true);
    MDB_txn* txn = reader.txn;
    MDB_cursor* cursor = reader.cursor;
    char data[1536];
    std::size_t i = 0;
    for (auto _ : state) {
        // A renewed transaction sees the latest commit, and the cursor must be renewed onto it
        // before use.
        mdb_txn_renew(txn);
        mdb_cursor_renew(txn, cursor);
        const std::string& image = images[i++ % images.size()];
        MDB_val k{image.size(), const_cast<char*>(image.data())}, v{};
        if (mdb_cursor_get(cursor, &k, &v, MDB_SET_RANGE) == 0)
            std::memcpy(data, v.mv_data, v.mv_size);
        benchmark::DoNotOptimize(data);
        mdb_txn_reset(txn);
    }
}

#endif  // LUDRAKEN_HAVE_LMDB

// Each engine benchmark is registered next to its SQLite anchor, so the pairs sit together in the
// report.
BENCHMARK_CAPTURE(EngineKeyed, GetEqual, kOpGetEqual);
BENCHMARK_CAPTURE(BareKeyed, GetEqual, "WHERE k.image = ?1");
BENCHMARK_CAPTURE(EngineKeyed, GetGreaterOrEqual, kOpGetGreaterOrEqual);
BENCHMARK_CAPTURE(BareKeyed, GetGreaterOrEqual, "WHERE k.image >= ?1");
BENCHMARK_CAPTURE(EngineStep, GetNext, kOpGetNext);
BENCHMARK_CAPTURE(BareStep, GetNext, true);
BENCHMARK_CAPTURE(EngineStep, GetPrevious, kOpGetPrevious);
BENCHMARK_CAPTURE(BareStep, GetPrevious, false);
BENCHMARK(EngineDirect);
BENCHMARK(BareDirect);
BENCHMARK_CAPTURE(BareOpenStatement, Next, true);
BENCHMARK_CAPTURE(BareOpenStatement, Previous, false);
#ifdef LUDRAKEN_HAVE_LMDB
// These are registered only when LMDB is available, matching the definitions above.
BENCHMARK(LmdbSeek);
BENCHMARK(LmdbFreshSnapshotSeek);
BENCHMARK_CAPTURE(LmdbStep, Next, true);
BENCHMARK_CAPTURE(LmdbStep, Previous, false);
BENCHMARK(LmdbFreshSnapshotNext);
#endif

}  // namespace

BENCHMARK_MAIN();
