// The process's table of open data files: one SQLite connection, one lock
// descriptor and the prepared statements of every open, plus the current
// record of its position block. Creating a data file lives here too: it is
// the only other place that writes the schema.
#pragma once

#include "recman/sqlite_library.h"

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "recman/file_locks.h"
#include "recman/file_spec.h"

// The statements of a file. Each is prepared on its first use: a session
// opens its files at start-up and most of them are only ever read along one
// key, so preparing all of them up front would cost more than the reads.
enum class FileSql {
    kReadRecord,    // data by position
    kInsertRecord,  // data -> new position
    kUpdateRecord,  // data, position
    kDeleteRecord,  // position
    kAddCount,      // record_count += ?1
    kReadCount,
    kBegin,      // BEGIN IMMEDIATE
    kBeginRead,  // BEGIN DEFERRED
    kCommit,
    kRollback,
    kSavepoint,  // around one write inside the open's transaction
    kReleaseSavepoint,
    kRollbackToSavepoint,
    kNextPosition,    // the position the next inserted record would get
    kInsertRecordAt,  // position, data
    kInsertRecords,   // kPendingBatch (position, data) pairs
    kCount
};

// How many records a transaction's Inserts gather before they are written
// in one statement (see OpenFile::pending).
constexpr std::size_t kPendingBatch = 64;

// A record an Insert inside a transaction has taken, not yet written.
struct PendingRecord {
    std::int64_t position = 0;
    std::string record;
    std::vector<std::string> images;  // its sort image in every key
};

// The statements of one key. The scans list the key's entries from a bound
// upwards or downwards with no limit, so that a scan can go on stepping the
// same statement from one call to the next: kAfter and kBefore from an
// (image, position), the others from an image (Get Equal uses kAtOrAbove
// and checks the image it finds).
enum class KeySql {
    kAfter,
    kBefore,
    kAbove,
    kAtOrAbove,
    kBelow,
    kAtOrBelow,
    kFirst,
    kLast,
    kExists,
    kInsert,
    kRemove,
    kCount
};

using KeyStatements = std::array<sqlite3_stmt*, static_cast<int>(KeySql::kCount)>;

// A scan statement left stepped between two plain reads: its next row is
// the record after (forward) or before the one it delivered last, in the
// snapshot it was stepped in. Only valid while that snapshot lasts.
struct HeldScan {
    sqlite3_stmt* stmt = nullptr;
    std::string bound;  // the image the statement is bound to
    std::int8_t key_number = 0;
    bool forward = true;
    std::uint64_t snapshot_serial = 0;
    std::int64_t position = 0;
};

struct OpenFile {
    bool in_use = false;
    std::uint32_t generation = 0;
    std::string path;
    sqlite3* db = nullptr;
    int lock_fd = -1;
    // The lock file's write counts mapped into memory (nullptr: read them
    // with a system call, or there is no lock file).
    const unsigned char* counts_map = nullptr;
    bool read_only = false;
    FileSpec spec;
    std::array<sqlite3_stmt*, static_cast<int>(FileSql::kCount)> statements{};
    std::vector<KeyStatements> keys;
    // The current record of the block: position 0 when there is none.
    std::int8_t key_number = 0;
    std::int64_t position = 0;
    bool deleted = false;  // the current record was deleted through this block
    std::string record;
    std::string image;                 // sort image of record for key_number
    std::int64_t locked_position = 0;  // the single-record lock held, 0 none
    bool in_transaction = false;
    // What the open's transaction has added to the record count, written to
    // the file when the transaction commits.
    std::int64_t count_change = 0;
    // A write of the transaction that failed and could not be undone: the
    // transaction can only be rolled back (see InsertInTransaction).
    std::int16_t transaction_failure = 0;
    // Inside a transaction on a file none of whose keys can refuse a record,
    // Inserts are gathered here and written kPendingBatch at a time, before
    // any other operation on the open and at its end: every INSERT statement
    // on the records table also reads and rewrites its position counter,
    // which per record was a fifth of a bulk load. next_position: the
    // position the next one gets (0 until it has been read).
    std::vector<PendingRecord> pending;
    std::int64_t next_position = 0;
    // The read transaction kept open between plain reads (scan_snapshot.h)
    // and the counts of committed writes it began with. The serial numbers
    // the snapshots, so that a held scan knows whether its own still lasts.
    bool snapshot = false;
    bool snapshot_counts_known = false;
    WriteCounts snapshot_counts;
    std::uint64_t snapshot_serial = 0;
    HeldScan held;
};

// The statement, prepared on first use; nullptr when it cannot be prepared
// (a damaged file): the caller answers kRmIoError.
sqlite3_stmt* Statement(OpenFile& file, FileSql which);
sqlite3_stmt* KeyStatement(OpenFile& file, std::size_t key, KeySql which);

// Resets the held scan statement, if there is one.
void DropHeldScan(OpenFile& file);

// The lock file's write counts: false when they cannot be read.
bool CurrentWriteCounts(const OpenFile& file, WriteCounts& counts);

// Opens the data file at path (a Linux path); on success fills the free
// slot it returns through index. Statuses as Open in record_manager.h.
std::int16_t OpenRecordFile(const std::string& path, const std::string& owner, std::int8_t mode,
                            std::uint32_t& index);

// Closes the open at index: rolls back an active transaction, drops its
// locks, finalizes its statements. Nothing when the slot is free.
void CloseRecordFile(std::uint32_t index);

// The open at index when it is in use with that generation; else nullptr.
OpenFile* FindRecordFile(std::uint32_t index, std::uint32_t generation);

// The generation of the open at index (0 when the slot is free).
std::uint32_t RecordFileGeneration(std::uint32_t index);

// Every slot index in use.
std::vector<std::uint32_t> OpenRecordFileIndexes();

// The open at index (in use), for walking every open; nullptr when free.
OpenFile* RecordFileAt(std::uint32_t index);

// Creates the data file at path from spec. replace: an existing file is
// replaced (85 while anyone has it open), otherwise 59.
std::int16_t CreateRecordFile(const std::string& path, const FileSpec& spec, bool replace);

// A step of a statement that mapped to our statuses: SQLITE_BUSY and
// SQLITE_LOCKED give 85, SQLITE_READONLY 46, SQLITE_FULL 18, other
// failures 2.
std::int16_t SqliteStatus(int rc);
