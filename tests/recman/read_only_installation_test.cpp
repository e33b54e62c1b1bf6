// A data directory that cannot be written: the data files are read without
// locks (nothing can write them), writes and exclusive opens are refused
// as access errors, and a file that may not be read is an access error,
// not a foreign file. Run as root, the checks run in a child that has
// become "nobody", for whom the permissions hold.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <string>

#include "recman_fixture.h"

using namespace recman_test;

namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;

// Runs checks in a child process with root's privileges dropped; what it
// writes to its pipe, or "skip" when it could not drop them.
template <typename Checks>
std::string InUnprivilegedChild(Checks checks) {
    int fds[2];
    if (::pipe(fds) != 0) return "no pipe";
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::close(fds[0]);
        std::string out = "skip";
        if (::geteuid() != 0 || (::setgid(kNobody) == 0 && ::setuid(kNobody) == 0)) {
            out = checks();
        }
        const ssize_t written = ::write(fds[1], out.data(), out.size());
        ::_exit(written == static_cast<ssize_t>(out.size()) ? 0 : 1);
    }
    ::close(fds[1]);
    std::string out;
    char buffer[256];
    for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) out.append(buffer, n);
    ::close(fds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return out;
}

class ReadOnlyInstallation : public EngineTest {};

TEST_F(ReadOnlyInstallation, FilesAreReadWithoutLocksAndNeverWritten) {
    const fs::path data = dir_ / "DADES";
    fs::create_directory(data);
    const std::string path = (data / "CobramV.dat").string();
    const std::string unreadable = (data / "Secret.dat").string();
    for (const std::string& p : {path, unreadable}) {
        ASSERT_EQ(Create(p, FileSpecBuffer(MakeSpec(16, {{{0, 4, 0}}}))), 0);
        Block block;
        ASSERT_EQ(Open(block, p), 0);
        for (const char* r : {"0001record one..", "0002record two..", "0003record three"}) {
            ASSERT_EQ(Call(block, kOpInsert, 0, "", r).status, 0);
        }
        Call(block, kOpClose, 0);
        // As installed: no lock file yet.
        fs::remove(p + "-lock");
    }
    ::chmod(unreadable.c_str(), 0);
    ::chmod(data.c_str(), 0555);
    ::chmod(dir_.c_str(), 0755);  // the child must reach the files

    const std::string seen = InUnprivilegedChild([&] {
        std::string out;
        Block block;
        out += "open " + std::to_string(Open(block, path));
        int count = 0;
        for (Result r = Call(block, kOpGetFirst, 0); r.status == 0;
             r = Call(block, kOpGetNext, 0)) {
            ++count;
        }
        out += ", records " + std::to_string(count);
        out += ", locked read " + std::to_string(Call(block, kOpGetFirst + kLockBias, 0).status);
        out +=
            ", insert " + std::to_string(Call(block, kOpInsert, 0, "", "0004record four.").status);
        out += ", transaction " + std::to_string(Call(block, kOpBeginTransaction, 0).status);
        Call(block, kOpClose, 0);
        Block exclusive;
        out += ", exclusive " + std::to_string(Open(exclusive, path, kOpenExclusive));
        Block secret;
        out += ", unreadable " + std::to_string(Open(secret, unreadable));
        Reset();
        return out;
    });
    ::chmod(data.c_str(), 0755);
    if (seen == "skip") GTEST_SKIP() << "cannot drop root's privileges here";
    EXPECT_EQ(seen,
              "open 0, records 3, locked read 0, insert 46, transaction 46, exclusive 46, "
              "unreadable 46");
    EXPECT_FALSE(fs::exists(path + "-lock"));
    EXPECT_FALSE(fs::exists(path + "-wal"));
}

}  // namespace
