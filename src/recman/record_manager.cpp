// RecordCall: decodes the position block, dispatches the operation, and
// keeps the current record of each open in process memory.
#include "recman/record_manager.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <optional>

#include "recman/current_record.h"
#include "recman/file_locks.h"
#include "recman/open_files.h"
#include "recman/pg_storage.h"
#include "recman/scan_snapshot.h"

namespace {

// Position block: "RMpb", handle index, generation, key number, position.
constexpr char kBlockMagic[4] = {'R', 'M', 'p', 'b'};

OpenFile* FileOfBlock(const char* block, std::uint32_t* index_out = nullptr) {
    if (block == nullptr || std::memcmp(block, kBlockMagic, 4) != 0) return nullptr;
    const std::uint32_t index = LittleEndian32(block + 4);
    if (index_out) *index_out = index;
    return FindRecordFile(index, LittleEndian32(block + 8));
}

void MirrorBlock(char* block, const OpenFile& file) {
    block[12] = static_cast<char>(file.key_number);
    PutLittleEndian32(block + 16, static_cast<std::uint32_t>(file.position));
}

// The text of a zero-terminated or length-limited buffer.
std::string BufferText(const char* buffer, std::size_t limit) {
    if (buffer == nullptr) return {};
    const char* end = static_cast<const char*>(std::memchr(buffer, '\0', limit));
    return std::string(buffer, end ? static_cast<std::size_t>(end - buffer) : limit);
}

std::string HostPathOf(const char* key, std::uint8_t key_length) {
    std::string path = BufferText(key, key_length == 0 ? kRmMaxKeyLength : key_length);
    std::replace(path.begin(), path.end(), '\\', '/');
    return path;
}

bool ValidKey(const OpenFile& file, std::int8_t key_number) {
    return key_number >= 0 && static_cast<std::size_t>(key_number) < file.spec.keys.size();
}

void BindBlob(sqlite3_stmt* stmt, int index, const std::string& bytes) {
    Sqlite().bind_blob(stmt, index, bytes.data(), static_cast<int>(bytes.size()), SQLITE_STATIC);
}

// Steps a statement that returns no row and resets it: 0 or a status. A
// statement that could not be prepared is a damaged file.
std::int16_t Run(sqlite3_stmt* stmt) {
    if (stmt == nullptr) return kRmIoError;
    const int rc = Sqlite().step(stmt);
    Sqlite().reset(stmt);
    Sqlite().clear_bindings(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW ? kRmOk : SqliteStatus(rc);
}

// Takes the single-record lock of position for a Get with the lock bias,
// releasing the one held before. 84 when another open holds it.
std::int16_t LockRecord(OpenFile& file, std::int64_t position) {
    if (file.locked_position == position) return kRmOk;
    // An open without a lock file (a directory nobody can write) has no
    // writer to keep out.
    if (file.lock_fd < 0) return kRmOk;
    if (!LockByte(file.lock_fd, RecordLockByte(position), true)) return kRmRecordLocked;
    if (file.locked_position != 0) UnlockByte(file.lock_fd, RecordLockByte(file.locked_position));
    file.locked_position = position;
    return kRmOk;
}

void UnlockRecord(OpenFile& file) {
    if (file.locked_position != 0) UnlockByte(file.lock_fd, RecordLockByte(file.locked_position));
    file.locked_position = 0;
}

// The navigation Gets, in the order of their operation codes.
enum class Seek {
    kEqual,
    kNext,
    kPrevious,
    kGreater,
    kGreaterOrEqual,
    kLess,
    kLessOrEqual,
    kFirst,
    kLast
};

// The scan of the key that answers a Get, and whether it goes upwards.
struct Scan {
    KeySql sql;
    bool forward;
};

Scan ScanOf(Seek seek) {
    switch (seek) {
        case Seek::kNext:
            return {KeySql::kAfter, true};
        case Seek::kPrevious:
            return {KeySql::kBefore, false};
        case Seek::kEqual:
        case Seek::kGreaterOrEqual:
            return {KeySql::kAtOrAbove, true};
        case Seek::kGreater:
            return {KeySql::kAbove, true};
        case Seek::kLess:
            return {KeySql::kBelow, false};
        case Seek::kLessOrEqual:
            return {KeySql::kAtOrBelow, false};
        case Seek::kFirst:
            return {KeySql::kFirst, true};
        case Seek::kLast:
            return {KeySql::kLast, false};
    }
    return {KeySql::kFirst, true};
}

// Whether the held scan's next row is what this Get asks for: the next (or
// previous) record after the current one, read in the snapshot still in use.
bool HeldScanContinues(const OpenFile& file, Seek seek, std::int8_t key_number) {
    const HeldScan& held = file.held;
    return held.stmt != nullptr && file.snapshot && held.snapshot_serial == file.snapshot_serial &&
           (seek == Seek::kNext || seek == Seek::kPrevious) &&
           held.forward == (seek == Seek::kNext) && held.key_number == key_number &&
           file.key_number == key_number && held.position == file.position && !file.deleted;
}

std::int16_t KeyedGet(OpenFile& file, Seek seek, bool lock, char* data, std::uint32_t& data_length,
                      char* key, std::uint8_t key_length, std::int8_t key_number) {
    if (!ValidKey(file, key_number)) return kRmInvalidKeyNumber;
    const KeySpec& spec_key = file.spec.keys[key_number];
    const bool steps = seek == Seek::kNext || seek == Seek::kPrevious;
    std::string image;
    if (steps) {
        if (file.position == 0) return kRmNoCurrentRecord;
        if (key_number != file.key_number) {
            file.image = RecordImage(file.spec, spec_key, file.record.data());
            file.key_number = key_number;
        }
    } else if (seek != Seek::kFirst && seek != Seek::kLast) {
        if (key == nullptr || key_length < spec_key.length) return kRmKeyBufferTooShort;
        image = SortImage(file.spec, spec_key, std::string(key, spec_key.length));
    }
    if (lock && ByteLockedByOther(file.lock_fd, kWriteLockByte, false)) return kRmFileLocked;
    // A locked read is the start of a change: it sees the file as it is now.
    // A plain read outside a transaction may leave its scan statement stepped
    // for the next call, as long as the snapshot it read in lasts.
    std::optional<PlainRead> plain;
    if (lock) {
        EndSnapshot(file);
    } else {
        plain.emplace(file, !steps);
    }
    const bool may_hold = !lock && !file.in_transaction;
    const Scan scan = ScanOf(seek);
    sqlite3_stmt* stmt = nullptr;
    if (may_hold && HeldScanContinues(file, seek, key_number)) {
        stmt = file.held.stmt;
    } else {
        DropHeldScan(file);
        stmt = KeyStatement(file, static_cast<std::size_t>(key_number), scan.sql);
        if (stmt == nullptr) return kRmIoError;
        // The bound lives in the open: a held statement may read it again on
        // a later step.
        HeldScan& held = file.held;
        held.bound = steps ? file.image : image;
        if (seek != Seek::kFirst && seek != Seek::kLast) {
            BindBlob(stmt, 1, held.bound);
            if (steps) Sqlite().bind_int64(stmt, 2, file.position);
        }
    }
    const int rc = Sqlite().step(stmt);
    std::int16_t status = kRmOk;
    std::int64_t position = 0;
    std::string found_image, record;
    if (rc == SQLITE_ROW) {
        found_image.assign(static_cast<const char*>(Sqlite().column_blob(stmt, 0)),
                           Sqlite().column_bytes(stmt, 0));
        position = Sqlite().column_int64(stmt, 1);
        const void* blob = Sqlite().column_blob(stmt, 2);
        record.assign(blob ? static_cast<const char*>(blob) : "", Sqlite().column_bytes(stmt, 2));
        if (seek == Seek::kEqual && found_image != image) status = kRmKeyNotFound;
    } else if (rc == SQLITE_DONE) {
        status = seek == Seek::kEqual ? kRmKeyNotFound : kRmEndOfFile;
    } else {
        status = SqliteStatus(rc);
    }
    if (may_hold && status == kRmOk && file.snapshot) {
        HeldScan& held = file.held;
        held.stmt = stmt;
        held.key_number = key_number;
        held.forward = scan.forward;
        held.snapshot_serial = file.snapshot_serial;
        held.position = position;
    } else {
        // A statement left unreset would hold its read transaction open.
        file.held.stmt = nullptr;
        Sqlite().reset(stmt);
    }
    if (status != kRmOk) return status;
    if (lock && (status = LockRecord(file, position)) != kRmOk) return status;
    return DeliverRecord(file, key_number, position, std::move(record), std::move(found_image),
                         data, data_length, key);
}

// Reads the record stored at position; 0, 43 or a status.
std::int16_t ReadStored(OpenFile& file, std::int64_t position, std::string& record) {
    sqlite3_stmt* stmt = Statement(file, FileSql::kReadRecord);
    if (stmt == nullptr) return kRmIoError;
    Sqlite().bind_int64(stmt, 1, position);
    const int rc = Sqlite().step(stmt);
    std::int16_t status = kRmOk;
    if (rc == SQLITE_ROW) {
        const void* blob = Sqlite().column_blob(stmt, 0);
        record.assign(blob ? static_cast<const char*>(blob) : "", Sqlite().column_bytes(stmt, 0));
        record.resize(file.spec.record_length, ' ');
    } else {
        status = rc == SQLITE_DONE ? kRmInvalidPosition : SqliteStatus(rc);
    }
    Sqlite().reset(stmt);
    Sqlite().clear_bindings(stmt);
    return status;
}

std::int16_t GetDirect(OpenFile& file, bool lock, char* data, std::uint32_t& data_length, char* key,
                       std::int8_t key_number) {
    if (!ValidKey(file, key_number)) return kRmInvalidKeyNumber;
    if (data == nullptr || data_length < 4) return kRmDataBufferTooShort;
    const std::int64_t position = LittleEndian32(data);
    if (position == 0) return kRmInvalidPosition;
    if (lock && ByteLockedByOther(file.lock_fd, kWriteLockByte, false)) return kRmFileLocked;
    std::optional<PlainRead> plain;
    if (lock) {
        EndSnapshot(file);
    } else {
        plain.emplace(file, false);
    }
    std::string record;
    std::int16_t status = ReadStored(file, position, record);
    if (status != kRmOk) return status;
    if (lock && (status = LockRecord(file, position)) != kRmOk) return status;
    std::string image = RecordImage(file.spec, file.spec.keys[key_number], record.data());
    return DeliverRecord(file, key_number, position, std::move(record), std::move(image), data,
                         data_length, key);
}

// A write runs inside the open's transaction when one is active (in a
// savepoint of its own, so that a failure undoes only this write),
// otherwise in a transaction of its own holding the write byte shared.
class WriteScope {
  public:
    explicit WriteScope(OpenFile& file) : file_(file) {}
    std::int16_t Begin() {
        if (file_.read_only) return kRmAccessDenied;
        if (file_.in_transaction) {
            if (file_.transaction_failure != kRmOk) return file_.transaction_failure;
            const std::int16_t status = Run(Statement(file_, FileSql::kSavepoint));
            began_ = status == kRmOk;
            return status;
        }
        EndSnapshot(file_);
        if (!LockByte(file_.lock_fd, kWriteLockByte, false)) return kRmFileLocked;
        holds_byte_ = true;
        const std::int16_t status = Run(Statement(file_, FileSql::kBegin));
        began_ = status == kRmOk;
        return status;
    }
    std::int16_t Commit() {
        std::int16_t status = kRmOk;
        if (file_.in_transaction) {
            status = Run(Statement(file_, FileSql::kReleaseSavepoint));
        } else if (began_) {
            status = Run(Statement(file_, FileSql::kCommit));
            if (status == kRmOk) CountCommittedWrite(file_);
        }
        done_ = status == kRmOk;
        return status;
    }
    ~WriteScope() {
        if (!done_ && began_) {
            if (file_.in_transaction) {
                Run(Statement(file_, FileSql::kRollbackToSavepoint));
                Run(Statement(file_, FileSql::kReleaseSavepoint));
            } else {
                Run(Statement(file_, FileSql::kRollback));
            }
        }
        if (holds_byte_) UnlockByte(file_.lock_fd, kWriteLockByte);
    }
    WriteScope(const WriteScope&) = delete;
    WriteScope& operator=(const WriteScope&) = delete;

  private:
    OpenFile& file_;
    bool holds_byte_ = false;
    bool began_ = false;
    bool done_ = false;
};

// 5 when a key without duplicates already holds image for another record.
std::int16_t CheckUnique(OpenFile& file, std::size_t k, const std::string& image) {
    if (file.spec.keys[k].duplicates) return kRmOk;
    sqlite3_stmt* stmt = KeyStatement(file, k, KeySql::kExists);
    if (stmt == nullptr) return kRmIoError;
    BindBlob(stmt, 1, image);
    const int rc = Sqlite().step(stmt);
    Sqlite().reset(stmt);
    Sqlite().clear_bindings(stmt);
    if (rc == SQLITE_ROW) return kRmDuplicateKey;
    return rc == SQLITE_DONE ? kRmOk : SqliteStatus(rc);
}

std::int16_t WriteImage(sqlite3_stmt* stmt, const std::string& image, std::int64_t position) {
    if (stmt == nullptr) return kRmIoError;
    BindBlob(stmt, 1, image);
    Sqlite().bind_int64(stmt, 2, position);
    return Run(stmt);
}

std::int16_t WriteCount(OpenFile& file, std::int64_t delta) {
    sqlite3_stmt* stmt = Statement(file, FileSql::kAddCount);
    if (stmt == nullptr) return kRmIoError;
    Sqlite().bind_int64(stmt, 1, delta);
    return Run(stmt);
}

// Counts a record in or out. Inside a transaction the change is kept in
// memory and written once at its end: a bulk load then costs no update of
// the file's count for every record.
std::int16_t AddCount(OpenFile& file, int delta) {
    if (!file.in_transaction) return WriteCount(file, delta);
    file.count_change += delta;
    return kRmOk;
}

// The writes of an Insert: the record, then its image in every key. Fails
// with 5 before writing anything when a key without duplicates has the
// image already. written: how many of the rows were written (the record
// counts as one) when it fails part-way.
std::int16_t WriteRecord(OpenFile& file, const std::string& record,
                         const std::vector<std::string>& images, std::int64_t& position,
                         std::size_t* written = nullptr) {
    std::int16_t status = kRmOk;
    for (std::size_t k = 0; status == kRmOk && k < images.size(); ++k) {
        status = CheckUnique(file, k, images[k]);
    }
    if (status != kRmOk) return status;
    sqlite3_stmt* insert = Statement(file, FileSql::kInsertRecord);
    if (insert == nullptr) return kRmIoError;
    BindBlob(insert, 1, record);
    status = Run(insert);
    if (status != kRmOk) return status;
    position = Sqlite().last_insert_rowid(file.db);
    std::size_t rows = 1;
    if (position > 0xFFFFFFFFll) status = kRmIoError;
    for (std::size_t k = 0; status == kRmOk && k < images.size(); ++k, ++rows) {
        status = WriteImage(KeyStatement(file, k, KeySql::kInsert), images[k], position);
    }
    if (written != nullptr) *written = rows;
    return status;
}

// An Insert inside the open's transaction runs without a savepoint of its
// own (two statements fewer per record, which is most of a bulk load's
// cost): when it fails part-way, the rows it wrote are deleted again. Should
// that fail as well, or SQLite have ended the transaction itself (a full
// disk, an I/O error), the transaction is marked failed: every later write
// in it answers the failure and End Transaction rolls it back.
std::int16_t InsertInTransaction(OpenFile& file, const std::string& record,
                                 const std::vector<std::string>& images, std::int64_t& position) {
    // A read-only open has no transaction: Begin Transaction refused it.
    if (file.transaction_failure != kRmOk) return file.transaction_failure;
    std::size_t written = 0;
    const std::int16_t status = WriteRecord(file, record, images, position, &written);
    if (status == kRmOk) {
        AddCount(file, 1);
        return kRmOk;
    }
    bool undone = Sqlite().get_autocommit(file.db) == 0;
    if (undone && written > 0) {
        for (std::size_t k = 0; undone && k + 1 < written; ++k) {
            undone =
                WriteImage(KeyStatement(file, k, KeySql::kRemove), images[k], position) == kRmOk;
        }
        sqlite3_stmt* remove = Statement(file, FileSql::kDeleteRecord);
        if (undone && remove != nullptr) {
            Sqlite().bind_int64(remove, 1, position);
            undone = Run(remove) == kRmOk;
        } else {
            undone = false;
        }
    }
    if (!undone) file.transaction_failure = status;
    return status;
}

// Writes the records the transaction's Inserts have gathered: the records,
// kPendingBatch to a statement, then their key entries. A failure fails the
// transaction (the Inserts have been answered already): the call that
// flushed and End Transaction report it, and the transaction rolls back.
std::int16_t FlushPending(OpenFile& file) {
    if (file.pending.empty()) return kRmOk;
    std::int16_t status = file.transaction_failure;
    const std::vector<PendingRecord>& pending = file.pending;
    for (std::size_t at = 0; status == kRmOk && at < pending.size();) {
        const bool whole = pending.size() - at >= kPendingBatch;
        sqlite3_stmt* stmt =
            Statement(file, whole ? FileSql::kInsertRecords : FileSql::kInsertRecordAt);
        if (stmt == nullptr) {
            status = kRmIoError;
            break;
        }
        const std::size_t rows = whole ? kPendingBatch : 1;
        for (std::size_t i = 0; i < rows; ++i, ++at) {
            Sqlite().bind_int64(stmt, static_cast<int>(2 * i + 1), pending[at].position);
            BindBlob(stmt, static_cast<int>(2 * i + 2), pending[at].record);
        }
        status = Run(stmt);
    }
    for (std::size_t at = 0; status == kRmOk && at < pending.size(); ++at) {
        for (std::size_t k = 0; status == kRmOk && k < pending[at].images.size(); ++k) {
            status = WriteImage(KeyStatement(file, k, KeySql::kInsert), pending[at].images[k],
                                pending[at].position);
        }
    }
    file.pending.clear();
    if (status != kRmOk) file.transaction_failure = status;
    return status;
}

// An Insert the transaction may gather: none of the file's keys can refuse
// a record for its image, so only the storage itself could fail it.
bool GathersInserts(const OpenFile& file) {
    if (!file.in_transaction) return false;
    for (const KeySpec& key : file.spec.keys) {
        if (!key.duplicates) return false;
    }
    return true;
}

// The position a gathered record gets: what the table would have given it.
// Nothing is taken when it fails.
std::int16_t TakePosition(OpenFile& file, std::int64_t& position) {
    if (file.transaction_failure != kRmOk) return file.transaction_failure;
    if (file.next_position == 0) {
        sqlite3_stmt* stmt = Statement(file, FileSql::kNextPosition);
        if (stmt == nullptr) return kRmIoError;
        const int rc = Sqlite().step(stmt);
        const std::int64_t next = rc == SQLITE_ROW ? Sqlite().column_int64(stmt, 0) : 0;
        Sqlite().reset(stmt);
        if (rc != SQLITE_ROW) return SqliteStatus(rc);
        file.next_position = next;
    }
    // A position has 4 bytes: one past them is refused.
    if (file.next_position > 0xFFFFFFFFll) return kRmIoError;
    position = file.next_position++;
    return kRmOk;
}

std::int16_t Insert(OpenFile& file, const char* data, std::uint32_t& data_length, char* key,
                    std::int8_t key_number) {
    if (!ValidKey(file, key_number)) return kRmInvalidKeyNumber;
    if (data == nullptr || data_length < file.spec.record_length) return kRmDataBufferTooShort;
    std::string record(data, file.spec.record_length);
    std::vector<std::string> images = RecordImages(file.spec, record);
    std::int64_t position = 0;
    std::int16_t status = kRmOk;
    if (GathersInserts(file)) {
        status = TakePosition(file, position);
        if (status != kRmOk) return status;
        // Current at once, as a written record would be.
        std::uint32_t length = file.spec.record_length;
        DeliverRecord(file, key_number, position, record, images[key_number], nullptr, length, key);
        file.pending.push_back(PendingRecord{position, std::move(record), std::move(images)});
        AddCount(file, 1);
        return file.pending.size() >= kPendingBatch ? FlushPending(file) : kRmOk;
    }
    if (file.in_transaction) {
        status = InsertInTransaction(file, record, images, position);
    } else {
        WriteScope scope(file);
        status = scope.Begin();
        if (status == kRmOk) status = WriteRecord(file, record, images, position);
        if (status == kRmOk) status = AddCount(file, 1);
        if (status == kRmOk) status = scope.Commit();
    }
    if (status != kRmOk) return status;
    std::uint32_t length = file.spec.record_length;
    return DeliverRecord(file, key_number, position, record, images[key_number], nullptr, length,
                         key);
}

// The checks common to Update and Delete: a current record that still
// exists and that no other open has locked. Reads the stored record.
std::int16_t CheckCurrent(OpenFile& file, std::string& stored) {
    if (file.position == 0 || file.deleted) return kRmNoCurrentRecord;
    if (file.locked_position != file.position &&
        ByteLockedByOther(file.lock_fd, RecordLockByte(file.position), true)) {
        return kRmRecordLocked;
    }
    const std::int16_t status = ReadStored(file, file.position, stored);
    return status == kRmInvalidPosition ? kRmNoCurrentRecord : status;
}

std::int16_t Update(OpenFile& file, const char* data, std::uint32_t& data_length, char* key,
                    std::int8_t key_number) {
    if (!ValidKey(file, key_number)) return kRmInvalidKeyNumber;
    if (data == nullptr || data_length < file.spec.record_length) return kRmDataBufferTooShort;
    const std::string record(data, file.spec.record_length);
    WriteScope scope(file);
    std::int16_t status = scope.Begin();
    std::string stored;
    if (status == kRmOk) status = CheckCurrent(file, stored);
    if (status != kRmOk) return status;
    const std::vector<std::string> old_images = RecordImages(file.spec, stored);
    const std::vector<std::string> images = RecordImages(file.spec, record);
    for (std::size_t k = 0; status == kRmOk && k < images.size(); ++k) {
        if (images[k] != old_images[k]) status = CheckUnique(file, k, images[k]);
    }
    for (std::size_t k = 0; status == kRmOk && k < images.size(); ++k) {
        if (images[k] == old_images[k]) continue;
        status = WriteImage(KeyStatement(file, k, KeySql::kRemove), old_images[k], file.position);
        if (status == kRmOk) {
            status = WriteImage(KeyStatement(file, k, KeySql::kInsert), images[k], file.position);
        }
    }
    if (sqlite3_stmt* update = Statement(file, FileSql::kUpdateRecord); status == kRmOk) {
        if (update == nullptr) return kRmIoError;
        BindBlob(update, 1, record);
        Sqlite().bind_int64(update, 2, file.position);
        status = Run(update);
    }
    if (status == kRmOk) status = scope.Commit();
    if (status != kRmOk) return status;
    std::uint32_t length = file.spec.record_length;
    return DeliverRecord(file, key_number, file.position, record, images[key_number], nullptr,
                         length, key);
}

std::int16_t Delete(OpenFile& file) {
    WriteScope scope(file);
    std::int16_t status = scope.Begin();
    std::string stored;
    if (status == kRmOk) status = CheckCurrent(file, stored);
    if (status != kRmOk) return status;
    const std::vector<std::string> images = RecordImages(file.spec, stored);
    for (std::size_t k = 0; status == kRmOk && k < images.size(); ++k) {
        status = WriteImage(KeyStatement(file, k, KeySql::kRemove), images[k], file.position);
    }
    if (sqlite3_stmt* remove = Statement(file, FileSql::kDeleteRecord); status == kRmOk) {
        if (remove == nullptr) return kRmIoError;
        Sqlite().bind_int64(remove, 1, file.position);
        status = Run(remove);
    }
    if (status == kRmOk && !file.in_transaction) status = AddCount(file, -1);
    if (status == kRmOk) status = scope.Commit();
    if (status != kRmOk) return status;
    if (file.in_transaction) AddCount(file, -1);
    if (file.locked_position == file.position) UnlockRecord(file);
    // The image and position stay so that Next and Previous go on from here.
    file.deleted = true;
    return kRmOk;
}

std::int16_t Stat(OpenFile& file, char* data, std::uint32_t& data_length, char* key,
                  std::uint8_t key_length) {
    const PlainRead plain(file, false);
    sqlite3_stmt* stmt = Statement(file, FileSql::kReadCount);
    if (stmt == nullptr) return kRmIoError;
    const int rc = Sqlite().step(stmt);
    // The open's own transaction counts its records when it ends.
    const std::int64_t count =
        rc == SQLITE_ROW ? Sqlite().column_int64(stmt, 0) + file.count_change : 0;
    Sqlite().reset(stmt);
    if (rc != SQLITE_ROW) return SqliteStatus(rc);
    return AnswerStat(file.spec, file.path, count, data, data_length, key, key_length);
}

std::int16_t Transaction(OpenFile& file, std::int16_t operation) {
    if (operation == kOpBeginTransaction) {
        if (file.in_transaction) return kRmTransactionActive;
        if (file.read_only) return kRmAccessDenied;
        EndSnapshot(file);
        if (!LockByte(file.lock_fd, kWriteLockByte, true)) return kRmFileLocked;
        const std::int16_t status = Run(Statement(file, FileSql::kBegin));
        if (status != kRmOk) {
            UnlockByte(file.lock_fd, kWriteLockByte);
            return status;
        }
        file.in_transaction = true;
        file.count_change = 0;
        file.transaction_failure = kRmOk;
        file.pending.clear();
        file.next_position = 0;
        return kRmOk;
    }
    if (!file.in_transaction) return kRmNoTransaction;
    std::int16_t status = kRmOk;
    if (operation == kOpEndTransaction) {
        FlushPending(file);  // a failure is the transaction's: rolled back below
        status = file.transaction_failure;
        if (status == kRmOk && file.count_change != 0) status = WriteCount(file, file.count_change);
        if (status == kRmOk) status = CommitTransaction(file);
        if (status != kRmOk) Run(Statement(file, FileSql::kRollback));
    } else {
        status = Run(Statement(file, FileSql::kRollback));
    }
    file.count_change = 0;
    file.transaction_failure = kRmOk;
    file.pending.clear();
    file.next_position = 0;
    file.in_transaction = false;
    UnlockByte(file.lock_fd, kWriteLockByte);
    return status;
}

std::int16_t OpenCall(char* block, char* data, std::uint32_t data_length, char* key,
                      std::uint8_t key_length, std::int8_t mode) {
    if (block == nullptr) return kRmInvalidOperation;
    // A block that is still open would lose its file: close it first.
    if (FileOfBlock(block) != nullptr || IsServerBlock(block)) return kRmInvalidOperation;
    const std::string owner = BufferText(data, std::min<std::uint32_t>(data_length, 8));
    if (ServerStorageSelected())
        return OpenServerFile(block, HostPathOf(key, key_length), owner, mode);
    std::uint32_t index = 0;
    const std::int16_t status = OpenRecordFile(HostPathOf(key, key_length), owner, mode, index);
    if (status != kRmOk) return status;
    std::memset(block, 0, kRmPositionBlockSize);
    std::memcpy(block, kBlockMagic, 4);
    PutLittleEndian32(block + 4, index);
    PutLittleEndian32(block + 8, RecordFileGeneration(index));
    return kRmOk;
}

}  // namespace

std::int16_t RecordCall(std::int16_t operation, char* position_block, char* data,
                        std::uint32_t& data_length, char* key, std::uint8_t key_length,
                        std::int8_t key_number) {
    bool lock = false;
    if (operation >= kLockBias && operation < kLockBias + 100) {
        operation = static_cast<std::int16_t>(operation - kLockBias);
        const bool lockable =
            (operation >= kOpGetEqual && operation <= kOpGetLast) || operation == kOpGetDirect;
        if (!lockable) return kRmInvalidOperation;
        lock = true;
    }
    if (operation == kOpReset) {
        for (std::uint32_t index : OpenRecordFileIndexes()) CloseRecordFile(index);
        CloseServerFiles();
        return kRmOk;
    }
    if (operation == kOpCreate) {
        FileSpec spec;
        if (data == nullptr) return kRmInvalidRecordLength;
        const std::int16_t status =
            ParseFileSpec(data, std::min<std::uint32_t>(data_length, kRmMaxRecordLength), spec);
        if (status != kRmOk) return status;
        if (key_number != kCreateKeepExisting && key_number != kCreateReplace) {
            return kRmInvalidKeyNumber;
        }
        if (ServerStorageSelected()) {
            return CreateServerFile(HostPathOf(key, key_length), spec,
                                    key_number == kCreateReplace);
        }
        return CreateRecordFile(HostPathOf(key, key_length), spec, key_number == kCreateReplace);
    }
    if (operation == kOpOpen) {
        return OpenCall(position_block, data, data_length, key, key_length, key_number);
    }
    if (IsServerBlock(position_block)) {
        return ServerRecordCall(operation, lock, position_block, data, data_length, key, key_length,
                                key_number);
    }
    std::uint32_t index = 0;
    OpenFile* file = FileOfBlock(position_block, &index);
    if (file == nullptr) {
        const bool known = (operation >= kOpClose && operation <= kOpStat) ||
                           (operation >= kOpBeginTransaction && operation <= kOpGetDirect) ||
                           operation == kOpUnlock;
        return known ? kRmNotOpen : kRmInvalidOperation;
    }
    std::int16_t status = kRmInvalidOperation;
    // The records a transaction's Inserts have gathered are written before
    // anything else is done with the file, so that every read sees them.
    const bool needs_pending = operation != kOpInsert && operation != kOpGetPosition &&
                               operation != kOpClose && operation != kOpEndTransaction &&
                               operation != kOpAbortTransaction;
    if (needs_pending && !file->pending.empty()) {
        status = FlushPending(*file);
        if (status != kRmOk) {
            MirrorBlock(position_block, *file);
            return status;
        }
    }
    switch (operation) {
        case kOpClose:
            CloseRecordFile(index);
            std::memset(position_block, 0, kRmPositionBlockSize);
            return kRmOk;
        case kOpInsert:
            status = Insert(*file, data, data_length, key, key_number);
            break;
        case kOpUpdate:
            status = Update(*file, data, data_length, key, key_number);
            break;
        case kOpDelete:
            status = Delete(*file);
            break;
        case kOpGetEqual:
        case kOpGetNext:
        case kOpGetPrevious:
        case kOpGetGreater:
        case kOpGetGreaterOrEqual:
        case kOpGetLess:
        case kOpGetLessOrEqual:
        case kOpGetFirst:
        case kOpGetLast:
            status = KeyedGet(*file, static_cast<Seek>(operation - kOpGetEqual), lock, data,
                              data_length, key, key_length, key_number);
            break;
        case kOpStat:
            status = Stat(*file, data, data_length, key, key_length);
            break;
        case kOpBeginTransaction:
        case kOpEndTransaction:
        case kOpAbortTransaction:
            status = Transaction(*file, operation);
            break;
        case kOpGetPosition:
            return AnswerPosition(*file, data, data_length);
        case kOpGetDirect:
            status = GetDirect(*file, lock, data, data_length, key, key_number);
            break;
        case kOpUnlock:
            UnlockRecord(*file);
            return kRmOk;
        default:
            return kRmInvalidOperation;
    }
    MirrorBlock(position_block, *file);
    return status;
}

void ReleaseReadSnapshots() {
    EndReadSnapshots();
}
