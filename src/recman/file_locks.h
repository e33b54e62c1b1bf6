// Locks between processes: open-file-description locks on the lock file
// beside a data file (byte 0 open, byte 1 write, byte 2 + position a
// record, two bytes far above every record's for commits). Each open of a
// data file has its own lock descriptor, so its locks are its own, survive
// the close of any other descriptor, and vanish with the process. The lock
// file's first 16 bytes count the writes committed on the data file.
#pragma once

#include <cstdint>
#include <string>

constexpr std::int64_t kOpenLockByte = 0;
constexpr std::int64_t kWriteLockByte = 1;
// Held exclusive by a transaction that is about to commit, so that readers
// stop taking the commit byte and the commit is not starved by them.
constexpr std::int64_t kCommitPendingByte = std::int64_t{1} << 40;
// Exclusive for the instant of a transaction's commit; shared by a plain
// read for the length of its call (see scan_snapshot.h).
constexpr std::int64_t kCommitByte = kCommitPendingByte + 1;

// Opens (creating it) the lock file; -1 on failure, errno set.
int OpenLockFile(const std::string& data_path);

// True when this process cannot write the directory of the data file (its
// permissions, or a read-only file system). An installation whose data
// directory cannot be written is read-only: nothing a writer needs beside
// a data file (its lock file, its write-ahead log) can be made there, so
// the file is opened read-only and without locks.
bool InReadOnlyDirectory(const std::string& data_path);

// Takes a shared or exclusive lock on one byte without waiting; false when
// another open holds a conflicting lock (or the call fails).
bool LockByte(int fd, std::int64_t byte, bool exclusive);

// Releases this descriptor's lock on the byte (nothing when it holds none).
void UnlockByte(int fd, std::int64_t byte);

// True when another open holds a lock on the byte that conflicts with a
// lock of the given kind.
bool ByteLockedByOther(int fd, std::int64_t byte, bool exclusive);

// The byte of the single-record lock of a position.
inline std::int64_t RecordLockByte(std::int64_t position) {
    return 2 + position;
}

// What has been committed on the data file, as the lock file counts it: 8
// bytes each, little-endian, at offsets 0 and 8 (zero in a new lock file).
struct WriteCounts {
    std::uint64_t transactions = 0;   // counted just before each commit
    std::uint64_t single_writes = 0;  // counted just after each commit
    bool operator==(const WriteCounts&) const = default;
};

// False when the lock file cannot be read.
bool ReadWriteCounts(int fd, WriteCounts& counts);

// The lock file's counts mapped into memory, so that checking them before
// every read costs no system call: the lock file is grown to one page if it
// is shorter (its counts stay as they were). nullptr when it cannot be
// mapped; ReadWriteCounts serves then.
const unsigned char* MapWriteCounts(int fd);
void UnmapWriteCounts(const unsigned char* map);

// The counts as the mapped page holds them now. Another process adding one
// meanwhile may make a value read half old, half new: it then differs from
// both, which only makes the reader renew its snapshot.
WriteCounts MappedWriteCounts(const unsigned char* map);

// Adds one to the count of transactions or of single writes; false on
// failure. Writers of the same kind are not excluded from each other: two
// increments may make one, which only matters if the count stayed the same.
bool CountTransaction(int fd);
bool CountSingleWrite(int fd);
