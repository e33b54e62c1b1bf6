// Locks between processes: open-file-description locks on the lock file
// beside a data file (byte 0 open, byte 1 write, byte 2 + position a
// record). Each open of a data file has its own lock descriptor, so its
// locks are its own, survive the close of any other descriptor, and vanish
// with the process.
#pragma once

#include <cstdint>
#include <string>

constexpr std::int64_t kOpenLockByte = 0;
constexpr std::int64_t kWriteLockByte = 1;

// Opens (creating it) the lock file; -1 on failure.
int OpenLockFile(const std::string& data_path);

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
