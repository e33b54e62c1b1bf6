// The process's table of open data files: one SQLite connection, one lock
// descriptor and the prepared statements of every open, plus the current
// record of its position block. Creating a data file lives here too: it is
// the only other place that writes the schema.
#pragma once

#include <sqlite3.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "recman/file_locks.h"
#include "recman/file_spec.h"

// The navigation statements of one key, in this order.
enum class Seek {
    kEqual,
    kNext,
    kPrevious,
    kGreater,
    kGreaterOrEqual,
    kLess,
    kLessOrEqual,
    kFirst,
    kLast,
    kCount
};

struct KeyStatements {
    std::array<sqlite3_stmt*, static_cast<int>(Seek::kCount)> seek{};
    sqlite3_stmt* exists = nullptr;  // a record with this image
    sqlite3_stmt* insert = nullptr;  // (image, position)
    sqlite3_stmt* remove = nullptr;  // (image, position)
};

struct OpenFile {
    bool in_use = false;
    std::uint32_t generation = 0;
    std::string path;
    sqlite3* db = nullptr;
    int lock_fd = -1;
    bool read_only = false;
    FileSpec spec;
    std::vector<KeyStatements> keys;
    sqlite3_stmt* read_record = nullptr;    // data by position
    sqlite3_stmt* insert_record = nullptr;  // data -> new position
    sqlite3_stmt* update_record = nullptr;  // data, position
    sqlite3_stmt* delete_record = nullptr;  // position
    sqlite3_stmt* add_count = nullptr;      // record_count += ?1
    sqlite3_stmt* read_count = nullptr;
    sqlite3_stmt* begin = nullptr;       // BEGIN IMMEDIATE
    sqlite3_stmt* begin_read = nullptr;  // BEGIN DEFERRED
    sqlite3_stmt* commit = nullptr;
    sqlite3_stmt* rollback = nullptr;
    // The current record of the block: position 0 when there is none.
    std::int8_t key_number = 0;
    std::int64_t position = 0;
    bool deleted = false;  // the current record was deleted through this block
    std::string record;
    std::string image;                 // sort image of record for key_number
    std::int64_t locked_position = 0;  // the single-record lock held, 0 none
    bool in_transaction = false;
    // The read transaction kept open between plain reads (scan_snapshot.h)
    // and the counts of committed writes it began with.
    bool snapshot = false;
    bool snapshot_counts_known = false;
    WriteCounts snapshot_counts;
};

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

// Creates the data file at path from spec. replace: an existing file is
// replaced (85 while anyone has it open), otherwise 59.
std::int16_t CreateRecordFile(const std::string& path, const FileSpec& spec, bool replace);

// A step of a statement that mapped to our statuses: SQLITE_BUSY and
// SQLITE_LOCKED give 85, other failures 2.
std::int16_t SqliteStatus(int rc);
