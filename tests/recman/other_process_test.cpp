// Locks and writes from real separate processes (the lock holder program).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>

#include <sqlite3.h>

#include <cstring>

#include "lock_holder_process.h"
#include "storage_fixture.h"

using namespace recman_test;

namespace {

std::string Rec(std::uint32_t n) {
    std::string r(16, 'r');
    std::memcpy(r.data(), &n, 4);
    return r;
}

class OtherProcess : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        if (IsSkipped()) return;
        path_ = PathOf("shared.dat");
        ASSERT_EQ(Create(path_, FileSpecBuffer(MakeSpec(16, {{{0, 4, kSegBinary}}}))), 0);
        ASSERT_EQ(Open(block_, path_), 0);
        for (std::uint32_t n = 1; n <= 5; ++n) {
            ASSERT_EQ(Call(block_, kOpInsert, 0, "", Rec(n)).status, 0);
        }
    }
    std::string path_;
    Block block_;
};

TEST_P(OtherProcess, RecordLockGives84AndGoesWithItsHolder) {
    Holder h = Spawn(path_, "lock", 2);
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(Call(block_, kOpGetDirect + kLockBias, 0, "", PositionBytes(2)).status,
              kRmRecordLocked);
    EXPECT_EQ(Call(block_, kOpGetDirect, 0, "", PositionBytes(2)).status, 0)
        << "a plain read ignores record locks";
    EXPECT_EQ(Call(block_, kOpUpdate, 0, "", Rec(2)).status, kRmRecordLocked);
    EXPECT_EQ(Call(block_, kOpDelete, 0).status, kRmRecordLocked);
    EXPECT_EQ(Call(block_, kOpGetEqual + kLockBias, 0, Rec(3)).status, 0);
    Kill(h);
    EXPECT_EQ(AfterRelease([&] {
                  return Call(block_, kOpGetDirect + kLockBias, 0, "", PositionBytes(2)).status;
              }),
              0);
}

TEST_P(OtherProcess, OwnLockSurvivesUnrelatedCloses) {
    ASSERT_EQ(Call(block_, kOpGetDirect + kLockBias, 0, "", PositionBytes(4)).status, 0);
    // Another open of the same file, closed again, and a bare descriptor of
    // the lock file opened and closed: neither may drop our lock.
    Block other;
    ASSERT_EQ(Open(other, path_), 0);
    Call(other, kOpClose, 0);
    ::close(::open((path_ + "-lock").c_str(), O_RDWR));
    Holder h = Spawn(path_, "try-lock", 4);
    EXPECT_EQ(h.status, kRmRecordLocked);
    Finish(h);
    // Moving the lock to another record frees the first.
    ASSERT_EQ(Call(block_, kOpGetDirect + kLockBias, 0, "", PositionBytes(5)).status, 0);
    Holder h2 = Spawn(path_, "try-lock", 4);
    EXPECT_EQ(h2.status, 0);
    Finish(h2);
}

TEST_P(OtherProcess, LockedStepsMoveTheLock) {
    ASSERT_EQ(Call(block_, kOpGetFirst + kLockBias, 0).status, 0);
    ASSERT_EQ(Call(block_, kOpGetNext + kLockBias, 0, "", "", 0).status, 0);
    struct Case {
        std::uint32_t position;
        std::int16_t status;
    };
    for (const Case c : {Case{1, 0}, Case{2, kRmRecordLocked}}) {
        Holder h = Spawn(path_, "try-lock", c.position);
        EXPECT_EQ(h.status, c.status) << c.position;
        Finish(h);
    }
    ASSERT_EQ(Call(block_, kOpUnlock, 0).status, 0);
    Holder h = Spawn(path_, "try-lock", 2);
    EXPECT_EQ(h.status, 0) << "unlocked";
    Finish(h);
}

TEST_P(OtherProcess, CreateReplacesOnlyAFileNobodyHasOpen) {
    const std::string buffer = FileSpecBuffer(MakeSpec(16, {{{0, 4, kSegBinary}}}));
    EXPECT_EQ(Create(path_, buffer, kCreateReplace), kRmFileLocked) << "we have it open";
    Call(block_, kOpClose, 0);
    Holder h = Spawn(path_, "lock", 1);
    ASSERT_EQ(h.status, 0);
    EXPECT_EQ(Create(path_, buffer, kCreateReplace), kRmFileLocked) << "another has it open";
    Finish(h);
    ASSERT_EQ(AfterRelease([&] { return Create(path_, buffer, kCreateReplace); }), 0);
    ASSERT_EQ(Open(block_, path_), 0);
    EXPECT_EQ(Call(block_, kOpGetFirst, 0).status, kRmEndOfFile);
}

TEST_P(OtherProcess, ExclusiveOpenAndTransactionGive85) {
    Holder excl = Spawn(path_, "exclusive");
    EXPECT_EQ(excl.status, kRmFileLocked) << "we have the file open";
    Finish(excl);
    Call(block_, kOpClose, 0);
    excl = Spawn(path_, "exclusive");
    ASSERT_EQ(excl.status, 0);
    EXPECT_EQ(Open(block_, path_), kRmFileLocked);
    Kill(excl);
    ASSERT_EQ(AfterRelease([&] { return Open(block_, path_); }), 0);

    Holder writer = Spawn(path_, "transaction");
    ASSERT_EQ(writer.status, 0);
    EXPECT_EQ(Call(block_, kOpGetFirst + kLockBias, 0).status, kRmFileLocked);
    EXPECT_EQ(Call(block_, kOpGetDirect + kLockBias, 0, "", PositionBytes(1)).status,
              kRmFileLocked);
    EXPECT_EQ(Call(block_, kOpGetDirect + kLockBias, 0, "", PositionBytes(99)).status,
              kRmFileLocked)
        << "the file's lock comes before the missing record";
    EXPECT_EQ(Call(block_, kOpGetFirst, 0).status, 0) << "plain reads go on";
    EXPECT_EQ(Call(block_, kOpInsert, 0, "", Rec(9)).status, kRmFileLocked);
    Finish(writer);
    EXPECT_EQ(AfterRelease([&] { return Call(block_, kOpInsert, 0, "", Rec(9)).status; }), 0);
}

TEST_P(OtherProcess, DeletedCurrentRecordIsSteppedOver) {
    ASSERT_EQ(Call(block_, kOpGetEqual, 0, Rec(2)).status, 0);
    Holder h = Spawn(path_, "delete", 2);
    ASSERT_EQ(h.status, 0);
    Finish(h);
    h = Spawn(path_, "delete", 3);
    ASSERT_EQ(h.status, 0);
    Finish(h);
    // The server storage serves the run Get Equal read for a short while
    // (record_manager.h, CAVEATS); after that the deletions are seen.
    if (OnServer()) ::usleep(300 * 1000);
    ASSERT_EQ(Call(block_, kOpGetNext, 0, "", "", 0).status, 0);
    EXPECT_EQ(CurrentPosition(block_), 4u);
    ASSERT_EQ(Call(block_, kOpGetPrevious, 0, "", "", 0).status, 0);
    EXPECT_EQ(CurrentPosition(block_), 1u);
}

// Within its short life a run may still deliver a record another process
// deleted; writing it then finds no record, and the run's next read sees
// the file as it is.
TEST_P(OtherProcess, RecordDeletedUnderARunCannotBeWritten) {
    ASSERT_EQ(Call(block_, kOpGetEqual, 0, Rec(2)).status, 0);
    Holder h = Spawn(path_, "delete", 3);
    ASSERT_EQ(h.status, 0);
    Finish(h);
    ASSERT_EQ(Call(block_, kOpGetNext, 0, "", "", 0).status, 0);
    const std::uint32_t reached = CurrentPosition(block_);
    if (reached == 3) {
        EXPECT_TRUE(OnServer()) << "the files never deliver a deleted record";
        EXPECT_EQ(Call(block_, kOpUpdate, 0, "", Rec(3)).status, kRmNoCurrentRecord);
        EXPECT_EQ(Call(block_, kOpDelete, 0).status, kRmNoCurrentRecord);
        ASSERT_EQ(Call(block_, kOpGetNext, 0, "", "", 0).status, 0);
        EXPECT_EQ(CurrentPosition(block_), 4u);
    } else {
        EXPECT_EQ(reached, 4u);
    }
    const Result stat = Call(block_, kOpStat, 0);
    ASSERT_EQ(stat.status, 0);
    EXPECT_EQ(stat.record[6], 4) << "record count";
}

TEST_P(OtherProcess, ScanGoesOnInItsRecordsWhenATransactionCommitsMeanwhile) {
    if (OnServer()) GTEST_SKIP() << "the server storage keeps no snapshot between calls";
    // The other process marks every record and adds one, in one transaction,
    // after this scan has read record 1.
    const auto marker = [](const Result& r) { return r.record.size() > 4 ? r.record[4] : '?'; };
    ASSERT_EQ(Call(block_, kOpGetFirst, 0).status, 0);
    Holder h = Spawn(path_, "mark");
    ASSERT_EQ(h.status, 0);
    Finish(h);

    struct Step {
        const char* what;
        std::int16_t op;
        std::string data;  // Get Direct's position; empty for the others
        char marker;       // of the record reached
    };
    const Step continuing[] = {
        {"Get Next continues in the old records", kOpGetNext, "", 'r'},
        {"Get Direct too", kOpGetDirect, PositionBytes(4), 'r'},
        {"and Get Previous", kOpGetPrevious, "", 'r'},
    };
    for (const Step& step : continuing) {
        const Result r = Call(block_, step.op, 0, "", step.data, 0);
        ASSERT_EQ(r.status, 0) << step.what;
        EXPECT_EQ(marker(r), step.marker) << step.what;
    }
    std::uint32_t count = 0;
    std::memcpy(&count, Call(block_, kOpStat, 0).record.data() + 6, 4);
    EXPECT_EQ(count, 5u) << "Stat answers for the scan's records";
    int walked = 1;
    for (Result r = Call(block_, kOpGetFirst, 0); r.status == 0;
         r = Call(block_, kOpGetNext, 0, "", "", 0)) {
        EXPECT_EQ(marker(r), 'm') << "a seek starts in the new records";
        ++walked;
    }
    EXPECT_EQ(walked, 1 + 6);
    std::memcpy(&count, Call(block_, kOpStat, 0).record.data() + 6, 4);
    EXPECT_EQ(count, 6u);
}

// What a checkpoint of the data file's WAL achieves, asked on a connection
// of its own: SQLITE_BUSY while some reader's snapshot still needs the WAL.
int TruncatingCheckpoint(const std::string& path) {
    sqlite3* db = nullptr;
    sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr);
    // A first read makes the connection find the file in WAL mode.
    sqlite3_exec(db, "SELECT count(*) FROM sqlite_schema", nullptr, nullptr, nullptr);
    int logged = -1, done = -1;
    const int rc =
        sqlite3_wal_checkpoint_v2(db, "main", SQLITE_CHECKPOINT_TRUNCATE, &logged, &done);
    sqlite3_close(db);
    return rc;
}

TEST_P(OtherProcess, ReleasedSnapshotsLetCheckpointsRunAndTheNextStepSeeTheNewRecords) {
    if (OnServer()) GTEST_SKIP() << "the server storage keeps no snapshot between calls";
    const auto marker = [](const Result& r) { return r.record.size() > 4 ? r.record[4] : '?'; };
    ASSERT_EQ(Call(block_, kOpGetFirst, 0).status, 0);
    ASSERT_EQ(Call(block_, kOpGetNext, 0, "", "", 0).status, 0);
    Holder h = Spawn(path_, "mark");
    ASSERT_EQ(h.status, 0);
    Finish(h);
    EXPECT_EQ(TruncatingCheckpoint(path_), SQLITE_BUSY) << "the scan's snapshot holds the WAL";

    // What the program does before it waits for a key.
    ReleaseReadSnapshots();
    EXPECT_EQ(TruncatingCheckpoint(path_), SQLITE_OK);
    const Result next = Call(block_, kOpGetNext, 0, "", "", 0);
    ASSERT_EQ(next.status, 0);
    EXPECT_EQ(marker(next), 'm') << "the step after the wait reads the committed transaction";
    std::uint32_t position = 0;
    std::memcpy(&position, next.record.data(), 4);
    EXPECT_EQ(position, 3u) << "and goes on from the record it stood on";
}

TEST_P(OtherProcess, LockedReadsAndWritesSeeTheCommittedTransaction) {
    // Each starts from a scan that went on in the records of before the
    // other process's transaction.
    struct Case {
        const char* what;
        std::int16_t op;
        std::string data;
        std::int16_t status;
    };
    const Case cases[] = {
        {"a locked Get Next reaches a marked record", kOpGetNext + kLockBias, "", 0},
        {"an Insert finds the key the transaction added", kOpInsert, Rec(100), kRmDuplicateKey},
        {"an Update replaces the marked record", kOpUpdate, Rec(2), 0},
    };
    for (const Case& c : cases) {
        ASSERT_EQ(Call(block_, kOpGetEqual, 0, Rec(1)).status, 0) << c.what;
        Holder h = Spawn(path_, "mark");
        ASSERT_EQ(h.status, 0) << c.what;
        Finish(h);
        const Result old = Call(block_, kOpGetNext, 0, "", "", 0);
        ASSERT_EQ(old.status, 0) << c.what;
        // The server serves the run read before the commit only for a while.
        if (!OnServer()) {
            ASSERT_EQ(old.record[4], 'r') << c.what;
        }
        const Result r = Call(block_, c.op, 0, "", c.data, 0);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.op == kOpGetNext + kLockBias) {
            EXPECT_EQ(r.record[4], 'm') << c.what;
        }
        Call(block_, kOpUnlock, 0);
        // Back to the records of before for the next case.
        Call(block_, kOpGetEqual, 0, Rec(100));
        Call(block_, kOpDelete, 0);
        for (std::uint32_t n = 1; n <= 5; ++n) {
            ASSERT_EQ(Call(block_, kOpGetEqual, 0, Rec(n)).status, 0);
            ASSERT_EQ(Call(block_, kOpUpdate, 0, "", Rec(n)).status, 0);
        }
    }
}

TEST_P(OtherProcess, KilledWriterLeavesTheFileAsBefore) {
    Call(block_, kOpClose, 0);
    // Kill a writer of 20000 records at growing moments; every time the file
    // holds either the 5 records or all of them, and stays readable.
    for (int delay_ms : {0, 2, 10, 30, 80, 150}) {
        int to_child[2];
        ASSERT_EQ(::pipe(to_child), 0);
        pid_t pid = 0;
        const char* argv[] = {RECMAN_LOCK_HOLDER, path_.c_str(), "insert", "20000", nullptr};
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
        ASSERT_EQ(posix_spawn(&pid, RECMAN_LOCK_HOLDER, &actions, nullptr, const_cast<char**>(argv),
                              environ),
                  0);
        posix_spawn_file_actions_destroy(&actions);
        ::close(to_child[0]);
        ::close(to_child[1]);
        ::usleep(delay_ms * 1000);
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
        Block block;
        ASSERT_EQ(Open(block, path_), 0) << delay_ms;
        const Result stat = Call(block, kOpStat, 0);
        ASSERT_EQ(stat.status, 0);
        std::uint32_t count = 0;
        std::memcpy(&count, stat.record.data() + 6, 4);
        std::uint32_t walked = 0;
        for (Result r = Call(block, kOpGetFirst, 0); r.status == 0;
             r = Call(block, kOpGetNext, 0, "", "", 0)) {
            ++walked;
        }
        EXPECT_EQ(walked, count) << delay_ms;
        EXPECT_TRUE(count == 5 || count == 20005) << delay_ms << " ms: " << count;
        if (count != 5) break;  // the writer finished before the kill
        Call(block, kOpClose, 0);
    }
}

INSTANTIATE_TEST_SUITE_P(Storages, OtherProcess,
                         ::testing::Values(Storage::kFiles, Storage::kServer), StorageName);

}  // namespace
