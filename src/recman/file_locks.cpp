#include "recman/file_locks.h"

#include <fcntl.h>
#include <unistd.h>

namespace {

struct flock ByteRange(std::int64_t byte, short type) {
    struct flock lock {};
    lock.l_type = type;
    lock.l_whence = SEEK_SET;
    lock.l_start = static_cast<off_t>(byte);
    lock.l_len = 1;
    lock.l_pid = 0;  // must be 0 for open-file-description locks
    return lock;
}

}  // namespace

int OpenLockFile(const std::string& data_path) {
    return ::open((data_path + "-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

bool LockByte(int fd, std::int64_t byte, bool exclusive) {
    struct flock lock = ByteRange(byte, exclusive ? F_WRLCK : F_RDLCK);
    return ::fcntl(fd, F_OFD_SETLK, &lock) == 0;
}

void UnlockByte(int fd, std::int64_t byte) {
    struct flock lock = ByteRange(byte, F_UNLCK);
    ::fcntl(fd, F_OFD_SETLK, &lock);
}

bool ByteLockedByOther(int fd, std::int64_t byte, bool exclusive) {
    struct flock lock = ByteRange(byte, exclusive ? F_WRLCK : F_RDLCK);
    if (::fcntl(fd, F_OFD_GETLK, &lock) != 0) return false;
    return lock.l_type != F_UNLCK;
}

namespace {

constexpr off_t kTransactionsAt = 0;
constexpr off_t kSingleWritesAt = 8;

std::uint64_t Get64(const unsigned char* bytes) {
    std::uint64_t value = 0;
    for (int i = 7; i >= 0; --i) value = (value << 8) | bytes[i];
    return value;
}

bool AddOne(int fd, off_t at) {
    unsigned char bytes[8] = {};
    const ssize_t n = ::pread(fd, bytes, sizeof bytes, at);
    if (n < 0) return false;
    // A short read is a lock file no write has been counted in yet.
    const std::uint64_t count = (n == static_cast<ssize_t>(sizeof bytes) ? Get64(bytes) : 0) + 1;
    for (int i = 0; i < 8; ++i) bytes[i] = static_cast<unsigned char>((count >> (8 * i)) & 0xFF);
    return ::pwrite(fd, bytes, sizeof bytes, at) == static_cast<ssize_t>(sizeof bytes);
}

}  // namespace

bool ReadWriteCounts(int fd, WriteCounts& counts) {
    unsigned char bytes[16] = {};
    if (::pread(fd, bytes, sizeof bytes, 0) < 0) return false;
    counts.transactions = Get64(bytes + kTransactionsAt);
    counts.single_writes = Get64(bytes + kSingleWritesAt);
    return true;
}

bool CountTransaction(int fd) {
    return AddOne(fd, kTransactionsAt);
}

bool CountSingleWrite(int fd) {
    return AddOne(fd, kSingleWritesAt);
}
