// The server storage on its own: tables that are not the engine's, a
// session the server ended, a server that goes away or stops answering.
#include <gtest/gtest.h>

#include <chrono>
#include <cstring>

#include "lock_holder_process.h"
#include "server_proxy.h"
#include "storage_fixture.h"

using namespace recman_test;

namespace {

// A 16-byte record of 'r' filler whose first four bytes are n in host byte order, the value of the
// binary key at offset 0.
std::string Rec(std::uint32_t n) {
    std::string r(16, 'r');
    std::memcpy(r.data(), &n, 4);
    return r;
}

// Every file here: 16-byte records, a first key of one four-byte binary segment at offset 0 and a
// second key of one four-byte segment at offset 4 with no flags.
const std::string kBuffer = FileSpecBuffer(MakeSpec(16, {{{0, 4, kSegBinary}}, {{4, 4, 0}}}));

class ServerOnly : public StorageTest {
  protected:
    void TearDown() override {
        // ServerThatStopsAnsweringGives95InTime sets 2 and 500; these values are put back before
        // the base teardown.
        SetRecordServerTimeouts(5, 10000);
        StorageTest::TearDown();
    }
    // Fills the file at path with records 1..n.
    void Fill(const std::string& path, std::uint32_t n) {
        ASSERT_EQ(Create(path, kBuffer), 0);
        Block block;
        ASSERT_EQ(Open(block, path), 0);
        for (std::uint32_t i = 1; i <= n; ++i) {
            std::string r = Rec(i);
            // Bytes 4 to 7 become the decimal text of 1000 + i, e.g. "1003" for i = 3, so the
            // second key differs in every record.
            r.replace(4, 4, std::to_string(1000 + i));
            // An ASSERT failure here returns from Fill only; the calling test goes on with a
            // partly filled file.
            ASSERT_EQ(Call(block, kOpInsert, 0, "", r).status, 0);
        }
        // The close status is not checked.
        Call(block, kOpClose, 0);
    }
    // Runs sql straight on the test server through libpq, bypassing the engine.
    std::string Sql(const std::string& sql) { return ServerSql(server_, sql); }
};

TEST_P(ServerOnly, TablesThatAreNotOursAreRefused) {
    struct Case {
        const char* name;
        const char* damage;  // "S" stands for the schema
        std::int16_t status;
    };
    // Each case fills a file of its name, damages its server copy by SQL and expects that status
    // from Open: a missing catalog row, a bad create block, another engine's name, a dropped or
    // retyped key column or a hand-made table give kRmNotOurFile; a dropped table gives
    // kRmFileNotFound.
    const Case cases[] = {
        {"norow", "DELETE FROM S.recman_files WHERE name = 'norow'", kRmNotOurFile},
        {"badblock", "UPDATE S.recman_files SET create_block = '\\x0102' WHERE name = 'badblock'",
         kRmNotOurFile},
        {"otherengine", "UPDATE S.recman_files SET engine = 'another 1' WHERE name = 'otherengine'",
         kRmNotOurFile},
        {"nokey", "ALTER TABLE S.nokey DROP COLUMN key1", kRmNotOurFile},
        {"retyped", "ALTER TABLE S.retyped ALTER COLUMN key0 TYPE text USING encode(key0, 'hex')",
         kRmNotOurFile},
        {"foreign", "CREATE TABLE S.foreign (a integer)", kRmNotOurFile},
        {"notable", "DROP TABLE S.notable", kRmFileNotFound},
    };
    for (const Case& c : cases) {
        // "foreign" is not filled: its damage makes the table itself, with no catalog row.
        if (std::string(c.name) != "foreign") Fill(PathOf(std::string(c.name) + ".dat"), 3);
        std::string damage = c.damage;
        // Only the first "S." is rewritten, its 'S' replaced by the test's schema name.
        damage.replace(damage.find("S."), 1, schema_);
        // The damage must itself succeed; rfind("ERROR", 0) only asks whether the answer begins
        // with "ERROR".
        ASSERT_EQ(Sql(damage).rfind("ERROR", 0), std::string::npos) << c.name;
        Block block;
        EXPECT_EQ(Open(block, PathOf(std::string(c.name) + ".dat")), c.status) << c.name;
    }
    // A foreign table is not replaced unless asked; a catalog row left
    // without its table does not stand in the way of a new one.
    EXPECT_EQ(Create(PathOf("foreign.dat"), kBuffer), kRmFileExists);
    EXPECT_EQ(Create(PathOf("notable.dat"), kBuffer), 0);
    Block block;
    EXPECT_EQ(Open(block, PathOf("notable.dat")), 0);
}

TEST_P(ServerOnly, ShortStoredRecordReadsBlankPadded) {
    Fill(PathOf("short.dat"), 2);
    // Record 2's stored data becomes the single byte 'A', shorter than the 16-byte record.
    Sql("UPDATE " + schema_ + ".short SET data = '\\x41' WHERE position = 2");
    Block block;
    ASSERT_EQ(Open(block, PathOf("short.dat")), 0);
    const Result r = Call(block, kOpGetDirect, 0, "", PositionBytes(2));
    ASSERT_EQ(r.status, 0);
    // The read fills the missing 15 bytes with blanks.
    EXPECT_EQ(r.record, "A" + std::string(15, ' '));
}

TEST_P(ServerOnly, SessionEndedByTheServerIsOpenedAgain) {
    // Our sessions carry a name of their own, so that only they are ended.
    const std::string name = "recman_" + schema_;
    // schema_ stays the same; only the connection string gains the name.
    SetRecordServer(server_ + " application_name=" + name, schema_);
    // Ends every backend with this name from a separate connection, then waits 100 ms before the
    // engine is called again.
    const auto end_sessions = [&] {
        Sql("SELECT count(pg_terminate_backend(pid)) FROM pg_stat_activity"
            " WHERE application_name = '" +
            name + "'");
        ::usleep(100 * 1000);
    };
    const std::string path = PathOf("ended.dat");
    Fill(path, 5);
    Block block;
    ASSERT_EQ(Open(block, path), 0);
    // kLockBias added to the operation takes a lock on record 2 in the session about to be ended.
    ASSERT_EQ(Call(block, kOpGetDirect + kLockBias, 0, "", PositionBytes(2)).status, 0);
    end_sessions();
    // A read goes on as if nothing had happened, and the lock is held again.
    ASSERT_EQ(Call(block, kOpGetEqual, 0, Rec(4)).status, 0);
    EXPECT_EQ(CurrentPosition(block), 4u);
    // Another process trying record 2 gets kRmRecordLocked, so the lock was taken again after the
    // engine reconnected.
    Holder h = Spawn(path, "try-lock", 2);
    EXPECT_EQ(h.status, kRmRecordLocked);
    Finish(h);
    // A transaction whose session ended is lost whole.
    ASSERT_EQ(Call(block, kOpBeginTransaction, 0).status, 0);
    ASSERT_EQ(Call(block, kOpInsert, 0, "", Rec(9)).status, 0);
    end_sessions();
    // This insert comes after the second ending; its status is not checked.
    Call(block, kOpInsert, 0, "", Rec(10));
    EXPECT_NE(Call(block, kOpEndTransaction, 0).status, 0);
    const Result stat = Call(block, kOpStat, 0);
    ASSERT_EQ(stat.status, 0);
    // Byte 6 is the low byte of Stat's record count, so 5 means neither record 9 nor 10 was kept.
    EXPECT_EQ(stat.record[6], 5) << "record count";
    EXPECT_EQ(Call(block, kOpGetEqual, 0, Rec(9)).status, kRmKeyNotFound);
}

TEST_P(ServerOnly, ServerThatGoesAwayGives95) {
    ServerProxy proxy(server_);
    // The engine reaches the server only through the proxy, so stopping the proxy cuts it off
    // while the server keeps running.
    SetRecordServer(proxy.Server(), schema_);
    const std::string path = PathOf("away.dat");
    Fill(path, 3);
    Block block;
    ASSERT_EQ(Open(block, path), 0);
    // A first read shows the connection works before the proxy stops.
    ASSERT_EQ(Call(block, kOpGetFirst, 0).status, 0);
    proxy.Stop();
    EXPECT_EQ(Call(block, kOpGetLast, 0).status, kRmServerUnavailable);
    // The failure text must contain 24 characters of the proxy's connection string, taken from
    // index 5.
    EXPECT_NE(RecordFailureText().find(proxy.Server().substr(5, 24)), std::string::npos)
        << RecordFailureText();
    // Each later call still fails with kRmServerUnavailable, and so do a new Open and a Create.
    EXPECT_EQ(Call(block, kOpStat, 0).status, kRmServerUnavailable) << "tried again, still away";
    Block other;
    EXPECT_EQ(Open(other, path), kRmServerUnavailable);
    EXPECT_EQ(Create(PathOf("new.dat"), kBuffer), kRmServerUnavailable);
}

TEST_P(ServerOnly, ServerThatStopsAnsweringGives95InTime) {
    // Timeouts 2 and 500 make the engine give up on the frozen proxy soon; TearDown restores 5 and
    // 10000.
    SetRecordServerTimeouts(2, 500);
    ServerProxy proxy(server_);
    SetRecordServer(proxy.Server(), schema_);
    const std::string path = PathOf("silent.dat");
    Fill(path, 3);
    Block block;
    ASSERT_EQ(Open(block, path), 0);
    proxy.Freeze(true);
    const auto start = std::chrono::steady_clock::now();
    EXPECT_EQ(Call(block, kOpGetEqual, 0, Rec(2)).status, kRmServerUnavailable);
    // The unavailable status must come within 10 seconds of the call.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(10));
    proxy.Freeze(false);
    // The same block reads again once the proxy is unfrozen, with no new Open.
    EXPECT_EQ(Call(block, kOpGetEqual, 0, Rec(2)).status, 0) << "back once it answers again";
}

// Only the server storage is instantiated: every case here works on the server's tables by SQL.
INSTANTIATE_TEST_SUITE_P(Storages, ServerOnly, ::testing::Values(Storage::kServer), StorageName);

}  // namespace
