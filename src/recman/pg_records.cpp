// Record operations of the server storage: keyed and positional reads, the
// following ones served from runs fetched ahead; writes behind the file's
// write gate; transactions whose inserts go to the server in batches; Stat
// and the single-record lock.
#include <algorithm>
#include <cstring>
#include <unordered_map>

#include "recman/pg_file.h"
#include "recman/record_manager.h"

namespace {

// A run is served for this long after it was read: a page is read in a few
// milliseconds, and the operator's next key finds a fresh run.
constexpr std::chrono::milliseconds kRunLife{250};
// A transaction's inserts go to the server in batches of this many...
constexpr std::size_t kInsertBatch = 4096;
// ... under positions taken from the file's sequence this many at a time.
constexpr std::int32_t kSpareBlock = 1024;

// Writes of this process per table: a run read before the last of them is
// not served any more.
std::unordered_map<std::int64_t, std::uint64_t> change_stamps;

std::uint64_t Stamp(const ServerFile& file) {
    const auto it = change_stamps.find(file.oid);
    return it == change_stamps.end() ? 0 : it->second;
}

void Touch(const ServerFile& file) {
    ++change_stamps[file.oid];
}

bool ValidKey(const ServerFile& file, std::int8_t key_number) {
    return key_number >= 0 && static_cast<std::size_t>(key_number) < file.spec.keys.size();
}

// A statement that failed: inside a transaction the server has given the
// transaction up, so End will fail and roll back.
std::int16_t Failed(ServerFile& file, ServerOutcome outcome) {
    if (file.in_transaction) file.transaction_broken = true;
    return ServerStatus(file.conn, outcome);
}

// Sends the transaction's inserts not sent yet.
std::int16_t SendPending(ServerFile& file) {
    if (file.pending.empty()) return kRmOk;
    const ServerOutcome outcome = file.conn.CopyIn(file.copy_sql, file.pending);
    file.pending.clear();
    return outcome == ServerOutcome::kOk ? kRmOk : Failed(file, outcome);
}

// The parameters of a lock statement (pg_storage.cpp, LockCase) for a read
// that wants the lock of position (0: only the file's write gate checked):
// the one held before goes once the new one is taken.
ServerParams& LockParams(ServerParams& params, const ServerFile& file, std::int64_t position,
                         bool& take) {
    take = position != 0 && position != file.locked_position;
    const std::int64_t release =
        take && file.locked_position != 0 ? RecordLockKey(file, file.locked_position) : 0;
    return params.Int4(static_cast<std::int32_t>(file.oid))
        .Int8(take ? RecordLockKey(file, position) : 0)
        .Int8(release);
}

// Runs the lock statement: 85 while another open has a transaction on the
// file, then the lock of position (0: none wanted; 84 when another holds
// it). 0 or a status.
std::int16_t RunLock(ServerFile& file, std::int64_t position) {
    bool take = false;
    ServerParams params;
    ServerResult r;
    const ServerOutcome outcome = file.conn.Run(file.lock.name.c_str(), file.lock.sql,
                                                LockParams(params, file, position, take), r);
    if (outcome != ServerOutcome::kOk) return ServerStatus(file.conn, outcome);
    const std::int16_t status = static_cast<std::int16_t>(r.Int8(0, 0));
    if (status == kRmOk && take) file.locked_position = position;
    return status;
}

void ReleaseLock(ServerFile& file) {
    if (file.locked_position == 0) return;
    ServerResult r;
    file.conn.Run(file.unlock.name.c_str(), file.unlock.sql,
                  ServerParams().Int8(RecordLockKey(file, file.locked_position)), r);
    file.locked_position = 0;
}

// The status of a locked read that found nothing: 85 when another open has
// a transaction on the file (as if it had been asked first), else status.
std::int16_t LockedMiss(ServerFile& file, std::int16_t status) {
    const std::int16_t gate = RunLock(file, 0);
    return gate == kRmFileLocked ? gate : status;
}

// Reads the rows of key_number from seek into the open's run, in key order
// (as many as the statement's run size: pg_file.h).
std::int16_t Fetch(ServerFile& file, std::int8_t key_number, RunSeek seek,
                   const std::string& image) {
    ServerParams params;
    if (seek == RunSeek::kAfter || seek == RunSeek::kBefore) {
        params.Bytes(image).Int8(file.position);
    } else if (seek != RunSeek::kFirst && seek != RunSeek::kLast) {
        params.Bytes(image);
    }
    const ServerStatement& s = file.seek[key_number][static_cast<std::size_t>(seek)];
    ServerResult r;
    const ServerOutcome outcome = file.conn.Run(s.name.c_str(), s.sql, params, r);
    ServerRun& run = file.run;
    run.rows.clear();
    if (outcome != ServerOutcome::kOk) return Failed(file, outcome);
    for (int i = 0; i < r.Rows(); ++i) {
        run.rows.push_back({r.Int8(i, 0), std::string(r.Bytes(i, 1)), std::string(r.Bytes(i, 2))});
    }
    if (Descending(seek)) std::reverse(run.rows.begin(), run.rows.end());
    run.key = key_number;
    run.stamp = Stamp(file);
    run.read_at = std::chrono::steady_clock::now();
    return kRmOk;
}

// True when the run holds the record after (forward) or before the current
// one, as read since this process last wrote to the file and not long ago.
bool RunServes(const ServerFile& file, bool forward) {
    const ServerRun& run = file.run;
    if (run.key != file.key_number || run.stamp != Stamp(file) || file.deleted ||
        run.at >= run.rows.size() || run.rows[run.at].position != file.position ||
        std::chrono::steady_clock::now() - run.read_at > kRunLife) {
        return false;
    }
    return forward ? run.at + 1 < run.rows.size() : run.at > 0;
}

std::int16_t KeyedGet(ServerFile& file, std::int16_t operation, bool lock, char* data,
                      std::uint32_t& data_length, char* key, std::uint8_t key_length,
                      std::int8_t key_number) {
    if (!ValidKey(file, key_number)) return kRmInvalidKeyNumber;
    const KeySpec& spec_key = file.spec.keys[key_number];
    std::string image;
    RunSeek seek = RunSeek::kFirst;
    switch (operation) {
        case kOpGetNext:
        case kOpGetPrevious: {
            if (file.position == 0) return kRmNoCurrentRecord;
            if (key_number != file.key_number) {
                file.image = RecordImage(file.spec, spec_key, file.record.data());
                file.key_number = key_number;
            }
            const bool forward = operation == kOpGetNext;
            if (!lock && RunServes(file, forward)) {
                ServerRun& run = file.run;
                run.at = forward ? run.at + 1 : run.at - 1;
                const RunRow& row = run.rows[run.at];
                return DeliverRecord(file, key_number, row.position, row.data, row.image, data,
                                     data_length, key);
            }
            seek = forward ? RunSeek::kAfter : RunSeek::kBefore;
            image = file.image;
            break;
        }
        case kOpGetFirst:
            seek = RunSeek::kFirst;
            break;
        case kOpGetLast:
            seek = RunSeek::kLast;
            break;
        default:
            if (key == nullptr || key_length < spec_key.length) return kRmKeyBufferTooShort;
            image = SortImage(file.spec, spec_key, std::string(key, spec_key.length));
            seek = operation == kOpGetEqual || operation == kOpGetGreaterOrEqual
                       ? RunSeek::kGreaterOrEqual
                   : operation == kOpGetGreater     ? RunSeek::kGreater
                   : operation == kOpGetLessOrEqual ? RunSeek::kLessOrEqual
                                                    : RunSeek::kLess;
            break;
    }
    std::int16_t status = SendPending(file);
    if (status == kRmOk) status = Fetch(file, key_number, seek, image);
    if (status != kRmOk) return status;
    ServerRun& run = file.run;
    if (run.rows.empty() || (operation == kOpGetEqual && run.rows.front().image != image)) {
        run.rows.clear();
        status = operation == kOpGetEqual ? kRmKeyNotFound : kRmEndOfFile;
        return lock ? LockedMiss(file, status) : status;
    }
    const std::size_t at = Descending(seek) ? run.rows.size() - 1 : 0;
    if (lock && (status = RunLock(file, run.rows[at].position)) != kRmOk) {
        run.rows.clear();
        return status;
    }
    run.at = at;
    const RunRow& row = run.rows[at];
    return DeliverRecord(file, key_number, row.position, row.data, row.image, data, data_length,
                         key);
}

// Reads the record stored at position; 0, 43 or a status.
std::int16_t ReadStored(ServerFile& file, std::int64_t position, std::string& record) {
    ServerResult r;
    const ServerOutcome outcome =
        file.conn.Run(file.direct.name.c_str(), file.direct.sql, ServerParams().Int8(position), r);
    if (outcome != ServerOutcome::kOk) return Failed(file, outcome);
    if (r.Rows() == 0) return kRmInvalidPosition;
    record.assign(r.Bytes(0, 0));
    return kRmOk;
}

std::int16_t GetDirect(ServerFile& file, bool lock, char* data, std::uint32_t& data_length,
                       char* key, std::int8_t key_number) {
    if (!ValidKey(file, key_number)) return kRmInvalidKeyNumber;
    if (data == nullptr || data_length < 4) return kRmDataBufferTooShort;
    const std::int64_t position = LittleEndian32(data);
    if (position == 0) return kRmInvalidPosition;
    std::string record;
    std::int16_t status = SendPending(file);
    if (status == kRmOk && lock) {
        bool take = false;
        ServerParams params;
        params.Int8(position);
        ServerResult r;
        const ServerOutcome outcome =
            file.conn.Run(file.direct_lock.name.c_str(), file.direct_lock.sql,
                          LockParams(params, file, position, take), r);
        if (outcome != ServerOutcome::kOk) return Failed(file, outcome);
        if (r.Rows() == 0) return LockedMiss(file, kRmInvalidPosition);
        status = static_cast<std::int16_t>(r.Int8(0, 1));
        if (status != kRmOk) return status;
        if (take) file.locked_position = position;
        record.assign(r.Bytes(0, 0));
    } else if (status == kRmOk) {
        status = ReadStored(file, position, record);
    }
    if (status != kRmOk) return status;
    file.run.rows.clear();
    record.resize(file.spec.record_length, ' ');
    std::string image = RecordImage(file.spec, file.spec.keys[key_number], record.data());
    return DeliverRecord(file, key_number, position, std::move(record), std::move(image), data,
                         data_length, key);
}

// A write outside a transaction is a transaction of its own on the server;
// inside one it joins it. Either way it passes the file's write gate first:
// 85 while another open has a transaction on the file, 84 when another open
// holds the lock of the record it changes.
class ServerWrite {
  public:
    explicit ServerWrite(ServerFile& file) : file_(file) {}
    ServerWrite(const ServerWrite&) = delete;
    ServerWrite& operator=(const ServerWrite&) = delete;
    ~ServerWrite() {
        if (began_ && file_.conn.Connected()) file_.conn.Exec("ROLLBACK");
    }

    // check_position: the record whose lock must be free (0: none). An
    // update or delete of a record first sends the inserts it may change;
    // another insert leaves them waiting.
    std::int16_t Begin(std::int64_t check_position, bool insert = false) {
        if (file_.read_only) return kRmAccessDenied;
        Touch(file_);
        if (file_.in_transaction) {
            if (file_.transaction_broken) return kRmIoError;
            const std::int16_t status = insert ? kRmOk : SendPending(file_);
            if (status != kRmOk || check_position == 0) return status;
        } else {
            const ServerOutcome outcome = file_.conn.Exec("BEGIN");
            if (outcome != ServerOutcome::kOk) return ServerStatus(file_.conn, outcome);
            began_ = true;
        }
        ServerResult r;
        const ServerOutcome outcome = file_.conn.Run(
            file_.gate.name.c_str(), file_.gate.sql,
            ServerParams()
                .Int4(static_cast<std::int32_t>(file_.oid))
                .Int8(check_position == 0 ? 0 : RecordLockKey(file_, check_position)),
            r);
        if (outcome != ServerOutcome::kOk) return Failed(file_, outcome);
        return static_cast<std::int16_t>(r.Int8(0, 0));
    }

    std::int16_t Commit() {
        if (!began_) return kRmOk;
        began_ = false;
        return ServerStatus(file_.conn, file_.conn.Exec("COMMIT"));
    }

  private:
    ServerFile& file_;
    bool began_ = false;
};

// The record whose lock a change of the current record must find free: the
// current one, unless this open holds its lock (0 then, or when there is no
// current record).
std::int64_t RecordToCheck(const ServerFile& file) {
    if (file.position == 0 || file.deleted || file.locked_position == file.position) return 0;
    return file.position;
}

// 5 when a key without duplicates already holds image for another record.
std::int16_t CheckUnique(ServerFile& file, std::size_t k, const std::string& image,
                         std::int64_t own_position) {
    if (file.spec.keys[k].duplicates) return kRmOk;
    ServerResult r;
    const ServerStatement& s = file.unique_check[k];
    const ServerOutcome outcome =
        file.conn.Run(s.name.c_str(), s.sql, ServerParams().Bytes(image).Int8(own_position), r);
    if (outcome != ServerOutcome::kOk) return Failed(file, outcome);
    return r.Rows() > 0 ? kRmDuplicateKey : kRmOk;
}

std::int16_t RunAddCount(ServerFile& file, std::int64_t delta) {
    ServerResult r;
    const ServerOutcome outcome = file.conn.Run(file.add_count.name.c_str(), file.add_count.sql,
                                                ServerParams().Text(file.name).Int8(delta), r);
    return outcome == ServerOutcome::kOk ? kRmOk : Failed(file, outcome);
}

// A transaction counts its records on this side and adds them at its end,
// so that its inserts do not each rewrite the catalog row.
std::int16_t AddCount(ServerFile& file, int delta) {
    if (!file.in_transaction) return RunAddCount(file, delta);
    file.count_delta += delta;
    return kRmOk;
}

// The next position of the transaction's inserts, from the block taken from
// the file's sequence. Inside a transaction nobody else writes the file, so
// these positions still follow the order of the inserts.
std::int16_t SparePosition(ServerFile& file, std::int64_t& position) {
    if (file.next_spare >= file.spare_positions.size()) {
        ServerResult r;
        const ServerOutcome outcome =
            file.conn.Run(file.spare.name.c_str(), file.spare.sql,
                          ServerParams().Text(file.table).Int4(kSpareBlock), r);
        if (outcome != ServerOutcome::kOk) return Failed(file, outcome);
        file.spare_positions.clear();
        for (int i = 0; i < r.Rows(); ++i) file.spare_positions.push_back(r.Int8(i, 0));
        std::sort(file.spare_positions.begin(), file.spare_positions.end());
        file.next_spare = 0;
        if (file.spare_positions.empty()) return kRmIoError;
    }
    position = file.spare_positions[file.next_spare++];
    return kRmOk;
}

void PutField(std::string& tuple, std::string_view bytes) {
    const std::uint32_t n = static_cast<std::uint32_t>(bytes.size());
    for (int i = 3; i >= 0; --i) tuple += static_cast<char>((n >> (8 * i)) & 0xFF);
    tuple.append(bytes);
}

// One row of the COPY that sends a transaction's inserts.
std::string CopyTuple(std::int64_t position, const std::string& record,
                      const std::vector<std::string>& images) {
    std::string tuple;
    const std::uint16_t fields = static_cast<std::uint16_t>(2 + images.size());
    tuple += static_cast<char>(fields >> 8);
    tuple += static_cast<char>(fields & 0xFF);
    std::string number;
    for (int i = 7; i >= 0; --i) number += static_cast<char>((position >> (8 * i)) & 0xFF);
    PutField(tuple, number);
    PutField(tuple, record);
    for (const std::string& image : images) PutField(tuple, image);
    return tuple;
}

std::int16_t Insert(ServerFile& file, const char* data, std::uint32_t data_length, char* key,
                    std::int8_t key_number) {
    if (!ValidKey(file, key_number)) return kRmInvalidKeyNumber;
    if (data == nullptr || data_length < file.spec.record_length) return kRmDataBufferTooShort;
    const std::string record(data, file.spec.record_length);
    const std::vector<std::string> images = RecordImages(file.spec, record);
    ServerWrite write(file);
    std::int16_t status = write.Begin(0, true);
    if (status != kRmOk) return status;
    std::int64_t position = 0;
    if (file.in_transaction && !file.has_unique_key) {
        // Nothing to check on the server: the insert waits for the next
        // batch, or for the next read or End.
        status = SparePosition(file, position);
        if (status != kRmOk) return status;
        file.pending.push_back(CopyTuple(position, record, images));
        if (file.pending.size() >= kInsertBatch) status = SendPending(file);
    } else {
        for (std::size_t k = 0; status == kRmOk && k < images.size(); ++k) {
            status = CheckUnique(file, k, images[k], 0);
        }
        if (status != kRmOk) return status;
        ServerParams params;
        params.Bytes(record);
        for (const std::string& image : images) params.Bytes(image);
        ServerResult r;
        const ServerOutcome outcome =
            file.conn.Run(file.insert.name.c_str(), file.insert.sql, params, r);
        if (outcome != ServerOutcome::kOk) return Failed(file, outcome);
        position = r.Int8(0, 0);
    }
    if (status == kRmOk) status = AddCount(file, 1);
    if (status == kRmOk) status = write.Commit();
    if (status != kRmOk) return status;
    std::uint32_t length = file.spec.record_length;
    return DeliverRecord(file, key_number, position, record, images[key_number], nullptr, length,
                         key);
}

std::int16_t Update(ServerFile& file, const char* data, std::uint32_t data_length, char* key,
                    std::int8_t key_number) {
    if (!ValidKey(file, key_number)) return kRmInvalidKeyNumber;
    if (data == nullptr || data_length < file.spec.record_length) return kRmDataBufferTooShort;
    const std::string record(data, file.spec.record_length);
    const std::vector<std::string> images = RecordImages(file.spec, record);
    ServerWrite write(file);
    std::int16_t status = write.Begin(RecordToCheck(file));
    if (status != kRmOk) return status;
    if (file.position == 0 || file.deleted) return kRmNoCurrentRecord;
    if (file.has_unique_key) {
        std::string stored;
        status = ReadStored(file, file.position, stored);
        if (status == kRmInvalidPosition) return kRmNoCurrentRecord;
        if (status != kRmOk) return status;
        stored.resize(file.spec.record_length, ' ');
        const std::vector<std::string> old_images = RecordImages(file.spec, stored);
        for (std::size_t k = 0; status == kRmOk && k < images.size(); ++k) {
            if (images[k] != old_images[k]) status = CheckUnique(file, k, images[k], file.position);
        }
        if (status != kRmOk) return status;
    }
    ServerParams params;
    params.Int8(file.position).Bytes(record);
    for (const std::string& image : images) params.Bytes(image);
    ServerResult r;
    const ServerOutcome outcome =
        file.conn.Run(file.update.name.c_str(), file.update.sql, params, r);
    if (outcome != ServerOutcome::kOk) return Failed(file, outcome);
    if (r.Affected() == 0) return kRmNoCurrentRecord;
    status = write.Commit();
    if (status != kRmOk) return status;
    std::uint32_t length = file.spec.record_length;
    return DeliverRecord(file, key_number, file.position, record, images[key_number], nullptr,
                         length, key);
}

std::int16_t Delete(ServerFile& file) {
    ServerWrite write(file);
    std::int16_t status = write.Begin(RecordToCheck(file));
    if (status != kRmOk) return status;
    if (file.position == 0 || file.deleted) return kRmNoCurrentRecord;
    ServerResult r;
    const ServerOutcome outcome = file.conn.Run(file.remove.name.c_str(), file.remove.sql,
                                                ServerParams().Int8(file.position), r);
    if (outcome != ServerOutcome::kOk) return Failed(file, outcome);
    if (r.Affected() == 0) return kRmNoCurrentRecord;
    status = AddCount(file, -1);
    if (status == kRmOk) status = write.Commit();
    if (status != kRmOk) return status;
    if (file.locked_position == file.position) ReleaseLock(file);
    // The image and position stay so that Next and Previous go on from here.
    file.deleted = true;
    return kRmOk;
}

std::int16_t Stat(ServerFile& file, char* data, std::uint32_t& data_length, char* key,
                  std::uint8_t key_length) {
    ServerResult r;
    const ServerOutcome outcome =
        file.conn.Run(file.count.name.c_str(), file.count.sql, ServerParams().Text(file.name), r);
    if (outcome != ServerOutcome::kOk) return Failed(file, outcome);
    if (r.Rows() != 1) return kRmIoError;
    const std::int64_t count = r.Int8(0, 0) + (file.in_transaction ? file.count_delta : 0);
    return AnswerStat(file.spec, file.path, count, data, data_length, key, key_length);
}

std::int16_t BeginTransaction(ServerFile& file) {
    if (file.in_transaction) return kRmTransactionActive;
    if (file.read_only) return kRmAccessDenied;
    ServerOutcome outcome = file.conn.Exec("BEGIN");
    if (outcome != ServerOutcome::kOk) return ServerStatus(file.conn, outcome);
    // The write gate exclusive until the transaction ends: other opens' writes
    // and locked reads get 85 meanwhile.
    ServerResult r;
    outcome = file.conn.Run("take_gate", "SELECT pg_try_advisory_xact_lock($1::int4, 1)",
                            ServerParams().Int4(static_cast<std::int32_t>(file.oid)), r);
    std::int16_t status = ServerStatus(file.conn, outcome);
    if (status == kRmOk && !r.Bool(0, 0)) status = kRmFileLocked;
    if (status != kRmOk) {
        if (file.conn.Connected()) file.conn.Exec("ROLLBACK");
        return status;
    }
    Touch(file);
    file.in_transaction = true;
    file.transaction_broken = false;
    file.count_delta = 0;
    return kRmOk;
}

std::int16_t EndTransaction(ServerFile& file) {
    if (!file.in_transaction) return kRmNoTransaction;
    std::int16_t status = file.transaction_broken ? kRmIoError : SendPending(file);
    if (status == kRmOk && file.count_delta != 0) status = RunAddCount(file, file.count_delta);
    if (status == kRmOk) {
        // A COMMIT the server refuses has rolled the transaction back.
        status = ServerStatus(file.conn, file.conn.Exec("COMMIT"));
        Touch(file);
        file.in_transaction = false;
    }
    DropTransaction(file);
    return status;
}

}  // namespace

void DropTransaction(ServerFile& file) {
    if (file.in_transaction && file.conn.Connected()) file.conn.Exec("ROLLBACK");
    if (file.in_transaction) Touch(file);
    file.in_transaction = false;
    file.transaction_broken = false;
    file.count_delta = 0;
    file.pending.clear();
    file.spare_positions.clear();
    file.next_spare = 0;
}

std::int16_t ServerOperation(ServerFile& file, std::int16_t operation, bool lock, char* data,
                             std::uint32_t& data_length, char* key, std::uint8_t key_length,
                             std::int8_t key_number) {
    switch (operation) {
        case kOpInsert:
            return Insert(file, data, data_length, key, key_number);
        case kOpUpdate:
            return Update(file, data, data_length, key, key_number);
        case kOpDelete:
            return Delete(file);
        case kOpGetEqual:
        case kOpGetNext:
        case kOpGetPrevious:
        case kOpGetGreater:
        case kOpGetGreaterOrEqual:
        case kOpGetLess:
        case kOpGetLessOrEqual:
        case kOpGetFirst:
        case kOpGetLast:
            return KeyedGet(file, operation, lock, data, data_length, key, key_length, key_number);
        case kOpStat:
            return Stat(file, data, data_length, key, key_length);
        case kOpBeginTransaction:
            return BeginTransaction(file);
        case kOpEndTransaction:
            return EndTransaction(file);
        case kOpAbortTransaction:
            if (!file.in_transaction) return kRmNoTransaction;
            DropTransaction(file);
            return kRmOk;
        case kOpGetPosition:
            return AnswerPosition(file, data, data_length);
        case kOpGetDirect:
            return GetDirect(file, lock, data, data_length, key, key_number);
        case kOpUnlock:
            ReleaseLock(file);
            return kRmOk;
        default:
            return kRmInvalidOperation;
    }
}
