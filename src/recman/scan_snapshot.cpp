#include "recman/scan_snapshot.h"

#include <chrono>
#include <thread>

#include "recman/file_locks.h"
#include "recman/record_manager.h"

namespace {

// How long a commit waits for the plain reads under way; a read holds the
// commit byte for the length of one call.
constexpr auto kCommitWait = std::chrono::seconds(5);
constexpr auto kCommitRetry = std::chrono::microseconds(200);

bool Step(sqlite3_stmt* stmt) {
    if (stmt == nullptr) return false;
    const int rc = Sqlite().step(stmt);
    Sqlite().reset(stmt);
    return rc == SQLITE_DONE || rc == SQLITE_ROW;
}

// Starts a new snapshot: a read transaction that a first read has begun,
// so that it shows the file as it is at this moment.
void StartSnapshot(OpenFile& file) {
    EndSnapshot(file);
    if (!Step(Statement(file, FileSql::kBeginRead))) return;
    if (!Step(Statement(file, FileSql::kReadCount))) {
        Step(Statement(file, FileSql::kRollback));
        return;
    }
    file.snapshot = true;
    ++file.snapshot_serial;
}

}  // namespace

PlainRead::PlainRead(OpenFile& file, bool starts_scan) : file_(file) {
    if (file.in_transaction) return;
    WriteCounts counts;
    // Nothing committed since the snapshot began: it is the file as it is.
    if (file.snapshot && file.snapshot_counts_known && CurrentWriteCounts(file, counts) &&
        counts == file.snapshot_counts) {
        return;
    }
    holds_commit_byte_ = !ByteLockedByOther(file.lock_fd, kCommitPendingByte, false) &&
                         LockByte(file.lock_fd, kCommitByte, false);
    if (holds_commit_byte_ && ReadWriteCounts(file.lock_fd, counts)) {
        const bool transaction_since =
            !file.snapshot_counts_known || counts.transactions != file.snapshot_counts.transactions;
        if (!file.snapshot || starts_scan || !transaction_since) {
            StartSnapshot(file);
            file.snapshot_counts = counts;
            file.snapshot_counts_known = true;
        }
        return;
    }
    // A commit is under way: whether a snapshot started now holds it is
    // unknown, so a scan keeps the snapshot it has.
    if (!file.snapshot) {
        StartSnapshot(file);
        file.snapshot_counts_known = false;
    }
}

PlainRead::~PlainRead() {
    if (holds_commit_byte_) UnlockByte(file_.lock_fd, kCommitByte);
}

void EndSnapshot(OpenFile& file) {
    // The held scan reads in the snapshot: it goes first.
    DropHeldScan(file);
    if (!file.snapshot) return;
    Step(Statement(file, FileSql::kCommit));
    file.snapshot = false;
}

void EndReadSnapshots() {
    for (std::uint32_t index : OpenRecordFileIndexes()) {
        OpenFile* file = RecordFileAt(index);
        if (file != nullptr && !file->in_transaction) EndSnapshot(*file);
    }
}

std::int16_t CommitTransaction(OpenFile& file) {
    if (!LockByte(file.lock_fd, kCommitPendingByte, true)) return kRmFileLocked;
    const auto deadline = std::chrono::steady_clock::now() + kCommitWait;
    bool held = LockByte(file.lock_fd, kCommitByte, true);
    while (!held && std::chrono::steady_clock::now() < deadline) {
        std::this_thread::sleep_for(kCommitRetry);
        held = LockByte(file.lock_fd, kCommitByte, true);
    }
    std::int16_t status = held ? kRmOk : kRmFileLocked;
    // Counted before it commits: a transaction killed in between is counted
    // without having changed anything, which only makes scans keep their
    // snapshot until their next seek.
    if (status == kRmOk && !CountTransaction(file.lock_fd)) status = kRmIoError;
    if (status == kRmOk) {
        sqlite3_stmt* commit = Statement(file, FileSql::kCommit);
        const int rc = commit != nullptr ? Sqlite().step(commit) : SQLITE_ERROR;
        if (commit != nullptr) Sqlite().reset(commit);
        if (rc != SQLITE_DONE) status = SqliteStatus(rc);
    }
    if (held) UnlockByte(file.lock_fd, kCommitByte);
    UnlockByte(file.lock_fd, kCommitPendingByte);
    return status;
}

void CountCommittedWrite(OpenFile& file) {
    // Counted after it commits, so that a read that sees the count sees the
    // write. A count that fails leaves readers on their snapshots until the
    // next change: the write stays committed.
    CountSingleWrite(file.lock_fd);
}
