#include "app/safe_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <vector>

#include "app/host_files.h"
#include "app/language.h"

namespace {

// What an open that failed says about the file.
ReadOutcome OutcomeOfOpenError(int error) {
    if (error == ENOENT || error == ENOTDIR) return ReadOutcome::kMissing;
    // O_NOFOLLOW met a link.
    if (error == ELOOP) return ReadOutcome::kNotRegular;
    return ReadOutcome::kFailed;
}

// A private file: a regular file of this user with no other name. Its
// permissions are narrowed to the owner's.
bool IsPrivateFile(int fd) {
    struct stat st;
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) || st.st_uid != ::geteuid() ||
        st.st_nlink != 1)
        return false;
    if ((st.st_mode & 077) != 0) ::fchmod(fd, S_IRUSR | S_IWUSR);
    return true;
}

// Reads at most limit bytes of the open regular file fd into out; one byte
// more is asked for, so a file that grew past the limit since it was looked
// at is still refused.
//
// With head_only the first limit bytes are all that is wanted: a longer
// file gives them, not kTooLarge.
ReadOutcome ReadOpenFile(int fd, std::size_t limit, bool head_only, std::string& out) {
    struct stat st;
    if (::fstat(fd, &st) != 0) return ReadOutcome::kFailed;
    // A directory gives nothing to read, as it always did; a device or a
    // FIFO could give bytes without end, or none for ever.
    if (S_ISDIR(st.st_mode)) return ReadOutcome::kFailed;
    // A head is bounded whatever gives it, so only a whole read insists on
    // a regular file.
    if (!S_ISREG(st.st_mode) && !head_only) return ReadOutcome::kNotRegular;
    if (st.st_size < 0) return ReadOutcome::kFailed;
    const std::size_t size = static_cast<std::size_t>(
        std::min<unsigned long long>(static_cast<unsigned long long>(st.st_size), limit + 1));
    if (size > limit && !head_only) return ReadOutcome::kTooLarge;
    // Reads of a regular file never wait; the flag only kept the open of a
    // FIFO from waiting for a writer.
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::vector<char> buffer(size + 1);
    std::size_t have = 0;
    for (;;) {
        if (have == buffer.size()) {
            if (have > limit) break;
            buffer.resize(std::min(limit + 1, have + have / 2 + 4096));
        }
        const ssize_t count = ::read(fd, buffer.data() + have, buffer.size() - have);
        if (count < 0 && errno == EINTR) continue;
        if (count < 0) return ReadOutcome::kFailed;
        if (count == 0) break;
        have += static_cast<std::size_t>(count);
    }
    if (have > limit && !head_only) return ReadOutcome::kTooLarge;
    out.assign(buffer.data(), std::min(have, limit));
    return ReadOutcome::kRead;
}

ReadOutcome ReadFromOpen(int fd, std::size_t limit, bool head_only, std::string& out) {
    const ReadOutcome outcome = ReadOpenFile(fd, limit, head_only, out);
    ::close(fd);
    if (outcome != ReadOutcome::kRead) out.clear();
    return outcome;
}

bool WriteAll(int fd, const std::string& content) {
    std::size_t done = 0;
    while (done < content.size()) {
        const ssize_t count = ::write(fd, content.data() + done, content.size() - done);
        if (count < 0 && errno == EINTR) continue;
        if (count <= 0) return false;
        done += static_cast<std::size_t>(count);
    }
    return true;
}

}  // namespace

ReadOutcome ReadBoundedFile(const std::string& path, std::size_t limit, std::string& out) {
    out.clear();
    const int fd = ::open(HostPath(path).c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OutcomeOfOpenError(errno);
    return ReadFromOpen(fd, limit, false, out);
}

ReadOutcome ReadFileHead(const std::string& path, std::size_t count, std::string& out) {
    out.clear();
    const int fd = ::open(HostPath(path).c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return OutcomeOfOpenError(errno);
    return ReadFromOpen(fd, count, true, out);
}

bool RefusedWholeFile(ReadOutcome outcome) {
    return outcome == ReadOutcome::kTooLarge || outcome == ReadOutcome::kNotRegular;
}

std::string RefusedFileMessage(const std::string& path, ReadOutcome outcome) {
    if (outcome == ReadOutcome::kTooLarge)
        return TranslateText("El fitxer \x82s massa gran (m\x82s d'1 MiB): ") + path;
    return TranslateText("No \x82s un fitxer normal: ") + path;
}

std::FILE* OpenPrivateFile(const std::string& path, PrivateOpen how) {
    int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
    if (how != PrivateOpen::kExisting) flags |= O_CREAT;
    const int fd = ::open(HostPath(path).c_str(), flags, S_IRUSR | S_IWUSR);
    if (fd < 0) return nullptr;
    // Emptied only once it is known to be ours: an O_TRUNC at the open would
    // already have cut whatever file stood there.
    if (!IsPrivateFile(fd) || (how == PrivateOpen::kCreateEmpty && ::ftruncate(fd, 0) != 0)) {
        ::close(fd);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "r+b");
    if (file == nullptr) ::close(fd);
    return file;
}

ReadOutcome ReadPrivateFile(const std::string& path, std::size_t limit, std::string& out) {
    out.clear();
    const int fd = ::open(HostPath(path).c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
    if (fd < 0) return OutcomeOfOpenError(errno);
    if (!IsPrivateFile(fd)) {
        ::close(fd);
        return ReadOutcome::kNotRegular;
    }
    return ReadFromOpen(fd, limit, false, out);
}

bool ReplacePrivateFile(const std::string& path, const std::string& content) {
    const std::string target = HostPath(path);
    // mkstemp creates the file itself (O_EXCL, mode 0600): a name planted
    // beforehand makes it pick another, never open the planted one.
    std::string fresh = target + ".XXXXXX";
    const int fd = ::mkstemp(fresh.data());
    if (fd < 0) return false;
    const bool written = WriteAll(fd, content) && ::fsync(fd) == 0;
    const bool closed = ::close(fd) == 0;
    if (!written || !closed || ::rename(fresh.c_str(), target.c_str()) != 0) {
        ::unlink(fresh.c_str());
        return false;
    }
    return true;
}
