/*
 * Opens the lock file beside a data file, takes, drops and probes one-byte open-file-description
 * locks on it without waiting, and keeps two little-endian 64-bit counters in its first 16 bytes.
 * Writers add one to a counter with a read followed by a write. Readers either pread both counters
 * or map the first page once with MapWriteCounts and load from memory on each check, then unmap it
 * with UnmapWriteCounts. Every call takes the descriptor from OpenLockFile, and the locks belong
 * to that descriptor's open.
 */
#include "recman/file_locks.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <bit>

namespace {

// Describes a lock of exactly one byte at an absolute offset, so byte numbers map straight to file
// offsets, even far past the file's end.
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
    // The lock file's name is the data path with "-lock" appended; O_CLOEXEC keeps the descriptor,
    // and so its locks, out of programs started with exec.
    return ::open((data_path + "-lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
}

bool InReadOnlyDirectory(const std::string& data_path) {
    const std::size_t slash = data_path.rfind('/');
    // The path's directory: "a/b" gives "a", "/b" gives "/", and a name with no slash gives ".".
    const std::string directory = slash == std::string::npos ? "."
                                  : slash == 0               ? "/"
                                                             : data_path.substr(0, slash);
    // Only permission and read-only-file-system refusals count; any other failure of access, such
    // as a missing directory, gives false.
    return ::access(directory.c_str(), W_OK) != 0 && (errno == EACCES || errno == EROFS);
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
    // A failed query is reported as unlocked; locks of this same open never conflict with the
    // probe, so they are not reported.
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
    // A short read leaves the zeroed tail, so a lock file shorter than 16 bytes reads as zero
    // counts.
    if (::pread(fd, bytes, sizeof bytes, 0) < 0) return false;
    counts.transactions = Get64(bytes + kTransactionsAt);
    counts.single_writes = Get64(bytes + kSingleWritesAt);
    return true;
}

namespace {

constexpr std::size_t kCountsPage = 4096;

}  // namespace

const unsigned char* MapWriteCounts(int fd) {
    if (fd < 0) return nullptr;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return nullptr;
    // Reading a mapped page past the end of its file would raise SIGBUS. The
    // file only ever grows, so a size of one page stays one page.
    if (st.st_size < static_cast<off_t>(kCountsPage) &&
        ::ftruncate(fd, static_cast<off_t>(kCountsPage)) != 0) {
        return nullptr;
    }
    void* map = ::mmap(nullptr, kCountsPage, PROT_READ, MAP_SHARED, fd, 0);
    return map == MAP_FAILED ? nullptr : static_cast<const unsigned char*>(map);
}

void UnmapWriteCounts(const unsigned char* map) {
    if (map != nullptr) ::munmap(const_cast<unsigned char*>(map), kCountsPage);
}

WriteCounts MappedWriteCounts(const unsigned char* map) {
    // The page is aligned, so each count is one aligned 8-byte load.
    const auto load = [map](off_t at) {
        const std::uint64_t stored =
            __atomic_load_n(reinterpret_cast<const std::uint64_t*>(map + at), __ATOMIC_ACQUIRE);
        // The counts are stored little-endian, so a big-endian host swaps the loaded value.
        if constexpr (std::endian::native == std::endian::big) return __builtin_bswap64(stored);
        return stored;
    };
    WriteCounts counts;
    counts.transactions = load(kTransactionsAt);
    counts.single_writes = load(kSingleWritesAt);
    return counts;
}

bool CountTransaction(int fd) {
    return AddOne(fd, kTransactionsAt);
}

bool CountSingleWrite(int fd) {
    return AddOne(fd, kSingleWritesAt);
}
