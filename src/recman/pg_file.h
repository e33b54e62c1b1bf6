// One open of a data file on the server: its connection, its statements,
// the current record of its position block, its transaction with the
// inserts not yet sent, and the run of records fetched ahead for Get Next
// and Get Previous.
#pragma once

#include <chrono>
#include <cstdint>
#include <string>
#include <vector>

#include "recman/current_record.h"
#include "recman/file_spec.h"
#include "recman/pg_connection.h"

// A statement of one open: prepared under its name on the open's connection.
struct ServerStatement {
    std::string name;
    std::string sql;
};

// Rows fetched by a keyed read (Get Equal, Greater ...) and by a step past
// the end of the run (Get Next, Previous): a page of the receipts screen, 38
// receipts and those it passes over, is one keyed read and one step read.
// Short runs keep what another machine changed meanwhile at most one run
// away.
constexpr int kSeekRun = 20;
constexpr int kStepRun = 40;

// The navigation reads of one key. Each returns (position, image, data)
// rows: kStepRun for kAfter and kBefore, kSeekRun for the others.
enum class RunSeek {
    kAfter,   // (image, position) after $1, $2, ascending
    kBefore,  // before $1, $2, descending
    kGreaterOrEqual,
    kGreater,
    kLessOrEqual,  // descending
    kLess,         // descending
    kFirst,
    kLast,  // descending
    kCount
};

inline bool Descending(RunSeek seek) {
    return seek == RunSeek::kBefore || seek == RunSeek::kLessOrEqual || seek == RunSeek::kLess ||
           seek == RunSeek::kLast;
}

struct RunRow {
    std::int64_t position = 0;
    std::string image;  // of the run's key
    std::string data;
};

// Records next to each other along one key as one read found them, in key
// order; at is the current record's row. Served while this process has not
// written to the file since (stamp) and for a short while after it was read.
struct ServerRun {
    std::int8_t key = -1;
    std::uint64_t stamp = 0;
    std::chrono::steady_clock::time_point read_at;
    std::vector<RunRow> rows;
    std::size_t at = 0;
};

struct ServerFile {
    bool in_use = false;
    std::uint32_t generation = 0;
    ServerConnection conn;
    std::string conninfo;
    std::string name;      // the data file's base name: its table's name
    std::string table;     // "schema"."name", quoted
    std::string catalog;   // "schema".recman_files, quoted
    std::string path;      // as opened, for Stat
    std::int64_t oid = 0;  // the table's; keys its locks
    std::int8_t mode = 0;
    bool read_only = false;
    FileSpec spec;
    bool has_unique_key = false;

    std::vector<std::vector<ServerStatement>> seek;  // [key][RunSeek]
    std::vector<ServerStatement> unique_check;       // [key]
    ServerStatement direct, direct_lock, insert, update, remove, count, add_count, spare, gate,
        lock, unlock, open_lock;
    std::string copy_sql;

    // The current record of the block: position 0 when there is none.
    std::int8_t key_number = 0;
    std::int64_t position = 0;
    bool deleted = false;
    std::string record;
    std::string image;
    std::int64_t locked_position = 0;

    bool in_transaction = false;
    bool transaction_broken = false;   // a statement failed or the connection dropped
    std::int64_t count_delta = 0;      // records added by the transaction so far
    std::vector<std::string> pending;  // COPY tuples of inserts not sent yet
    std::vector<std::int64_t> spare_positions;
    std::size_t next_spare = 0;

    ServerRun run;
};

// The key of a record's single-record lock: the table and the position.
inline std::int64_t RecordLockKey(const ServerFile& file, std::int64_t position) {
    return static_cast<std::int64_t>((static_cast<std::uint64_t>(file.oid) << 32) |
                                     static_cast<std::uint64_t>(position));
}

// Quoted SQL identifier.
std::string QuoteName(const std::string& name);

// Builds the statements of an open from its table, catalog and spec.
void PrepareStatements(ServerFile& file);

// The status of a statement that did not end well: 95 when the connection
// is gone, 5 for a duplicate, 85 for a lock or statement that timed out,
// 46 for a read-only server, 2 otherwise.
std::int16_t ServerStatus(const ServerConnection& conn, ServerOutcome outcome);

// Re-opens a connection that dropped: connects, takes the open's lock again
// and its single-record lock when it can. A transaction that was active is
// lost: it is marked broken. 0, 85 or 95.
std::int16_t Reconnect(ServerFile& file);

// Every other operation on an open file (record operations of the server
// storage, pg_records.cpp).
std::int16_t ServerOperation(ServerFile& file, std::int16_t operation, bool lock, char* data,
                             std::uint32_t& data_length, char* key, std::uint8_t key_length,
                             std::int8_t key_number);

// Rolls back an active transaction and forgets what it held.
void DropTransaction(ServerFile& file);
