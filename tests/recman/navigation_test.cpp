#include <gtest/gtest.h>
#include <sqlite3.h>

#include <cstring>

#include "storage_fixture.h"

using namespace recman_test;

namespace {

// Records of 8 bytes: a 2-byte little-endian number (key 0, duplicates) and
// a 4-byte name (key 1, unique, case-insensitive), 2 bytes of filler.
std::string Rec(std::uint16_t number, const std::string& name) {
    std::string r(8, '.');
    r[0] = static_cast<char>(number & 0xFF);
    r[1] = static_cast<char>(number >> 8);
    r.replace(2, 4, (name + "    ").substr(0, 4));
    return r;
}

std::string Num(std::uint16_t number) {
    return Rec(number, "").substr(0, 2);
}

// The record count Stat gives for the open.
std::uint32_t RecordCount(Block& block) {
    const Result stat = Call(block, kOpStat, 0);
    std::uint32_t n = 0;
    if (stat.record.size() >= 10) std::memcpy(&n, stat.record.data() + 6, 4);
    return n;
}

class Navigation : public StorageTest {
  protected:
    void SetUp() override {
        StorageTest::SetUp();
        if (IsSkipped()) return;
        path_ = PathOf("nav.dat");
        const FileSpec spec =
            MakeSpec(8, {{{0, 2, kSegBinary | kSegDuplicates}}, {{2, 4, kSegAlternate}}}, true);
        ASSERT_EQ(Create(path_, FileSpecBuffer(spec)), 0);
        ASSERT_EQ(Open(block_, path_), 0);
        // Positions 1..6 in this order; 256 sorts after 255 although its
        // first byte is smaller.
        for (const std::string& r : {Rec(1, "anna"), Rec(2, "bert"), Rec(2, "carl"), Rec(2, "dora"),
                                     Rec(256, "emil"), Rec(255, "fred")}) {
            ASSERT_EQ(Call(block_, kOpInsert, 0, "", r).status, 0);
        }
    }
    std::string path_;
    Block block_;
};

TEST_P(Navigation, KeyedGetsReachTheRightPosition) {
    struct Case {
        const char* what;
        std::int16_t op;
        std::int8_t key_number;
        std::string key;
        std::int16_t status;
        std::uint32_t position;
    };
    const Case cases[] = {
        {"equal takes the first duplicate", kOpGetEqual, 0, Num(2), 0, 2},
        {"equal on a missing key", kOpGetEqual, 0, Num(3), kRmKeyNotFound, 0},
        {"greater or equal on a missing key", kOpGetGreaterOrEqual, 0, Num(3), 0, 6},
        {"greater or equal past the end", kOpGetGreaterOrEqual, 0, Num(300), kRmEndOfFile, 0},
        {"greater skips the duplicates", kOpGetGreater, 0, Num(2), 0, 6},
        {"less or equal takes the last duplicate", kOpGetLessOrEqual, 0, Num(2), 0, 4},
        {"less or equal on a missing key", kOpGetLessOrEqual, 0, Num(100), 0, 4},
        {"less or equal before the start", kOpGetLessOrEqual, 0, Num(0), kRmEndOfFile, 0},
        {"less", kOpGetLess, 0, Num(2), 0, 1},
        {"first", kOpGetFirst, 0, "", 0, 1},
        {"last is the little-endian 256", kOpGetLast, 0, "", 0, 5},
        {"collated key finds any case", kOpGetEqual, 1, "CARL", 0, 3},
        {"lock bias reads the same", kOpGetEqual + kLockBias, 1, "Dora", 0, 4},
    };
    for (const Case& c : cases) {
        Block block;
        ASSERT_EQ(Open(block, path_), 0);
        const Result r = Call(block, c.op, c.key_number, c.key);
        EXPECT_EQ(r.status, c.status) << c.what;
        if (c.status == 0) {
            EXPECT_EQ(CurrentPosition(block), c.position) << c.what;
            EXPECT_EQ(r.record.size(), 8u) << c.what;
        }
        Call(block, kOpClose, 0);
    }
}

// Walks from a starting call with Next or Previous to the end of the file.
std::vector<std::uint32_t> Walk(Block& block, std::int16_t start_op, std::int8_t key_number,
                                const std::string& key, std::int16_t step_op) {
    std::vector<std::uint32_t> seen;
    Result r = Call(block, start_op, key_number, key);
    while (r.status == 0) {
        seen.push_back(CurrentPosition(block));
        // Stepping needs no key: length 0 and an empty buffer work.
        r = Call(block, step_op, key_number, "", "", 0);
    }
    EXPECT_EQ(r.status, kRmEndOfFile);
    return seen;
}

TEST_P(Navigation, StepsAlongDuplicatesInBothDirections) {
    using V = std::vector<std::uint32_t>;
    EXPECT_EQ(Walk(block_, kOpGetFirst, 0, "", kOpGetNext), (V{1, 2, 3, 4, 6, 5}));
    EXPECT_EQ(Walk(block_, kOpGetLast, 0, "", kOpGetPrevious), (V{5, 6, 4, 3, 2, 1}));
    EXPECT_EQ(Walk(block_, kOpGetLessOrEqual, 0, Num(2), kOpGetPrevious), (V{4, 3, 2, 1}));
    EXPECT_EQ(Walk(block_, kOpGetFirst, 1, "", kOpGetNext), (V{1, 2, 3, 4, 5, 6}));
}

TEST_P(Navigation, DirectThenNextContinuesAlongTheKey) {
    const Result direct = Call(block_, kOpGetDirect, 0, "", PositionBytes(3));
    ASSERT_EQ(direct.status, 0);
    EXPECT_EQ(direct.record, Rec(2, "carl"));
    EXPECT_EQ(direct.key.substr(0, 2), Num(2));
    ASSERT_EQ(Call(block_, kOpGetNext, 0, "", "", 0).status, 0);
    EXPECT_EQ(CurrentPosition(block_), 4u);
    // A missing position fails and leaves the current record where it was.
    EXPECT_EQ(Call(block_, kOpGetDirect, 0, "", PositionBytes(99)).status, kRmInvalidPosition);
    EXPECT_EQ(CurrentPosition(block_), 4u);
}

TEST_P(Navigation, ShortDataBufferStillReads) {
    const Result r = Call(block_, kOpGetFirst, 0, "", std::string(3, ' '));
    EXPECT_EQ(r.status, kRmDataBufferTooShort);
    EXPECT_EQ(r.record, Rec(1, "anna").substr(0, 3));
    EXPECT_EQ(CurrentPosition(block_), 1u);
}

TEST_P(Navigation, WritesKeepKeysAndPositions) {
    // A duplicate on the unique key is refused and nothing is written.
    EXPECT_EQ(Call(block_, kOpInsert, 0, "", Rec(9, "ANNA")).status, kRmDuplicateKey);
    // Update moves a record along key 0; positions never change or get reused.
    ASSERT_EQ(Call(block_, kOpGetEqual, 1, "bert").status, 0);
    ASSERT_EQ(Call(block_, kOpUpdate, 0, "", Rec(300, "bert")).status, 0);
    ASSERT_EQ(Call(block_, kOpGetLast, 0, "").status, 0);
    EXPECT_EQ(CurrentPosition(block_), 2u);
    ASSERT_EQ(Call(block_, kOpDelete, 0).status, 0);
    EXPECT_EQ(Call(block_, kOpGetPosition, 0).status, kRmNoCurrentRecord);
    EXPECT_EQ(Call(block_, kOpGetPrevious, 0, "", "", 0).status, 0) << "goes on from the deleted";
    EXPECT_EQ(CurrentPosition(block_), 5u);
    ASSERT_EQ(Call(block_, kOpInsert, 0, "", Rec(7, "gina")).status, 0);
    EXPECT_EQ(CurrentPosition(block_), 7u);
    const Result stat = Call(block_, kOpStat, 0);
    ASSERT_EQ(stat.status, 0);
    EXPECT_EQ(stat.record[6], 6) << "record count";
}

TEST_P(Navigation, AbortedTransactionLeavesNothing) {
    ASSERT_EQ(Call(block_, kOpBeginTransaction, 0).status, 0);
    EXPECT_EQ(Call(block_, kOpBeginTransaction, 0).status, kRmTransactionActive);
    ASSERT_EQ(Call(block_, kOpInsert, 0, "", Rec(40, "hans")).status, 0);
    EXPECT_EQ(Call(block_, kOpInsert, 0, "", Rec(41, "HANS")).status, kRmDuplicateKey);
    ASSERT_EQ(Call(block_, kOpAbortTransaction, 0).status, 0);
    EXPECT_EQ(Call(block_, kOpGetEqual, 1, "hans").status, kRmKeyNotFound);
    EXPECT_EQ(Call(block_, kOpEndTransaction, 0).status, kRmNoTransaction);
}

// An Insert inside a transaction that fails after its record was written
// (here: its position would not fit the 4 bytes a position has) leaves no
// trace of itself, and the transaction goes on and commits the rest.
TEST_P(Navigation, InsertFailingPartWayInATransactionLeavesNothingOfItself) {
    if (OnServer()) GTEST_SKIP() << "positions are numbered by the server";
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path_.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db, "UPDATE sqlite_sequence SET seq = 4294967295 WHERE name = 'records'",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    const auto count = [&] {
        const Result stat = Call(block_, kOpStat, 0);
        return static_cast<int>(stat.record[6]);
    };
    ASSERT_EQ(Call(block_, kOpBeginTransaction, 0).status, 0);
    ASSERT_EQ(Call(block_, kOpGetEqual, 1, "fred").status, 0);
    ASSERT_EQ(Call(block_, kOpDelete, 0).status, 0);
    EXPECT_EQ(Call(block_, kOpInsert, 0, "", Rec(50, "zack")).status, kRmIoError);
    EXPECT_EQ(count(), 5) << "the failed insert is not counted";
    EXPECT_EQ(Call(block_, kOpGetEqual, 1, "zack").status, kRmKeyNotFound);
    ASSERT_EQ(Call(block_, kOpEndTransaction, 0).status, 0);
    EXPECT_EQ(count(), 5);
    EXPECT_EQ(Call(block_, kOpGetEqual, 1, "zack").status, kRmKeyNotFound);
    EXPECT_EQ(Call(block_, kOpGetEqual, 1, "fred").status, kRmKeyNotFound);
    std::vector<std::string> names;
    for (Result r = Call(block_, kOpGetFirst, 0); r.status == 0;
         r = Call(block_, kOpGetNext, 0, "", "", 0)) {
        names.push_back(r.record.substr(2, 4));
    }
    EXPECT_EQ(names, (std::vector<std::string>{"anna", "bert", "carl", "dora", "emil"}));
}

// Another open of this process changes the file between two steps: the
// next step sees the change at once.
TEST_P(Navigation, StepsSeeThisProcessesOwnChanges) {
    ASSERT_EQ(Call(block_, kOpGetFirst, 0).status, 0);
    ASSERT_EQ(Call(block_, kOpGetNext, 0, "", "", 0).status, 0);
    Block other;
    ASSERT_EQ(Open(other, path_), 0);
    ASSERT_EQ(Call(other, kOpInsert, 0, "", Rec(2, "zoe")).status, 0);  // position 7
    ASSERT_EQ(Call(other, kOpGetDirect, 0, "", PositionBytes(3)).status, 0);
    ASSERT_EQ(Call(other, kOpDelete, 0).status, 0);
    std::vector<std::uint32_t> seen;
    for (Result r = Call(block_, kOpGetNext, 0, "", "", 0); r.status == 0;
         r = Call(block_, kOpGetNext, 0, "", "", 0)) {
        seen.push_back(CurrentPosition(block_));
    }
    EXPECT_EQ(seen, (std::vector<std::uint32_t>{4, 7, 6, 5}));
}

// A transaction's many inserts of equal keys, read back while it runs and
// after: in the order of the inserts, counted, and gone when it is aborted.
TEST_P(Navigation, TransactionInsertsKeepTheirOrder) {
    const std::string path = PathOf("dups.dat");
    ASSERT_EQ(Create(path, FileSpecBuffer(MakeSpec(8, {{{0, 2, kSegBinary | kSegDuplicates}}}))),
              0);
    Block block;
    ASSERT_EQ(Open(block, path), 0);
    constexpr std::uint32_t kCount = 5000;
    const auto insert = [&](std::uint32_t from, std::uint32_t to) {
        for (std::uint32_t i = from; i < to; ++i) {
            std::string r = Rec(static_cast<std::uint16_t>(i % 3), "");
            std::memcpy(r.data() + 2, &i, 4);
            ASSERT_EQ(Call(block, kOpInsert, 0, "", r).status, 0) << i;
        }
    };
    const auto count = [&] { return RecordCount(block); };
    for (const bool commit : {false, true}) {
        ASSERT_EQ(Call(block, kOpBeginTransaction, 0).status, 0);
        insert(0, 3000);
        // The last record of key 1 so far is the one inserted last with it.
        ASSERT_EQ(Call(block, kOpGetLessOrEqual, 0, Num(1)).status, 0);
        std::uint32_t number = 0;
        ASSERT_EQ(Call(block, kOpGetPosition, 0).status, 0);
        const Result last = Call(block, kOpGetDirect, 0, "", PositionBytes(CurrentPosition(block)));
        std::memcpy(&number, last.record.data() + 2, 4);
        EXPECT_EQ(number, 2998u);
        insert(3000, kCount);
        EXPECT_EQ(count(), kCount);
        ASSERT_EQ(Call(block, commit ? kOpEndTransaction : kOpAbortTransaction, 0).status, 0);
        EXPECT_EQ(count(), commit ? kCount : 0u);
    }
    // Along the key, equal keys come in the order they were inserted.
    std::uint32_t walked = 0, previous_number = 0, previous_position = 0;
    std::uint16_t previous_key = 0;
    for (Result r = Call(block, kOpGetFirst, 0); r.status == 0;
         r = Call(block, kOpGetNext, 0, "", "", 0), ++walked) {
        std::uint16_t k = 0;
        std::uint32_t number = 0;
        std::memcpy(&k, r.record.data(), 2);
        std::memcpy(&number, r.record.data() + 2, 4);
        const std::uint32_t position = CurrentPosition(block);
        if (walked > 0 && k == previous_key) {
            ASSERT_GT(number, previous_number) << walked;
            ASSERT_GT(position, previous_position) << walked;
        }
        previous_key = k;
        previous_number = number;
        previous_position = position;
    }
    EXPECT_EQ(walked, kCount);
}

// A transaction's Inserts into a file whose keys all take duplicates are
// written in batches. Each record still gets at once the position the table
// gives: past every position used before, a deleted one included, and past
// those of an aborted transaction's records only when they were kept.
TEST_P(Navigation, BatchedInsertsTakeThePositionsTheTableGives) {
    if (OnServer()) GTEST_SKIP() << "positions are numbered by the server";
    const std::string path = PathOf("dups.dat");
    ASSERT_EQ(Create(path, FileSpecBuffer(MakeSpec(8, {{{0, 2, kSegBinary | kSegDuplicates}}}))),
              0);
    Block block;
    ASSERT_EQ(Open(block, path), 0);
    for (std::uint16_t i = 1; i <= 3; ++i)
        ASSERT_EQ(Call(block, kOpInsert, 0, "", Rec(i, "old")).status, 0);
    ASSERT_EQ(Call(block, kOpDelete, 0).status, 0);  // position 3, the last

    std::vector<std::uint32_t> positions;
    const auto insert = [&](std::uint16_t from, std::uint16_t to) {
        for (std::uint16_t i = from; i < to; ++i) {
            ASSERT_EQ(Call(block, kOpInsert, 0, "", Rec(i, "new")).status, 0) << i;
            positions.push_back(CurrentPosition(block));
        }
    };
    ASSERT_EQ(Call(block, kOpBeginTransaction, 0).status, 0);
    insert(100, 110);
    ASSERT_EQ(Call(block, kOpAbortTransaction, 0).status, 0);
    EXPECT_EQ(positions.front(), 4u) << "aborted: the positions were never used";
    positions.clear();
    ASSERT_EQ(Call(block, kOpBeginTransaction, 0).status, 0);
    insert(100, 240);  // two whole batches and some
    ASSERT_EQ(Call(block, kOpEndTransaction, 0).status, 0);
    ASSERT_EQ(positions.size(), 140u);
    for (std::size_t i = 0; i < positions.size(); ++i) ASSERT_EQ(positions[i], 4 + i) << i;
    ASSERT_EQ(Call(block, kOpInsert, 0, "", Rec(9, "late")).status, 0);
    EXPECT_EQ(CurrentPosition(block), 144u);

    // Each record is found at its position and along the key.
    for (const std::uint32_t at : {4u, 67u, 68u, 143u}) {
        const Result r = Call(block, kOpGetDirect, 0, "", PositionBytes(at));
        ASSERT_EQ(r.status, 0) << at;
        EXPECT_EQ(r.record, Rec(static_cast<std::uint16_t>(96 + at), "new")) << at;
    }
    EXPECT_EQ(RecordCount(block), 143u);
}

// A batch the storage refuses fails the whole transaction: the Inserts were
// answered already, so the next call on the file says so (the Insert that
// filled the batch, or a read), End Transaction returns the failure and
// rolls everything back.
TEST_P(Navigation, ABatchThatCannotBeWrittenFailsTheTransaction) {
    if (OnServer()) GTEST_SKIP() << "the refusal is an SQLite trigger";
    const std::string path = PathOf("dups.dat");
    ASSERT_EQ(Create(path, FileSpecBuffer(MakeSpec(8, {{{0, 2, kSegBinary | kSegDuplicates}}}))),
              0);
    sqlite3* db = nullptr;
    ASSERT_EQ(sqlite3_open_v2(path.c_str(), &db, SQLITE_OPEN_READWRITE, nullptr), SQLITE_OK);
    ASSERT_EQ(sqlite3_exec(db,
                           "CREATE TRIGGER refuse BEFORE INSERT ON records"
                           " WHEN substr(new.data, 3, 4) = X'7A61636B'"  // "zack"
                           " BEGIN SELECT RAISE(ABORT, 'refused'); END",
                           nullptr, nullptr, nullptr),
              SQLITE_OK);
    sqlite3_close(db);
    Block block;
    ASSERT_EQ(Open(block, path), 0);
    ASSERT_EQ(Call(block, kOpInsert, 0, "", Rec(1, "anna")).status, 0);
    struct Case {
        std::uint16_t inserts;  // "zack" is the fifth
        bool refused_by_last_insert;
    };
    for (const Case c : {Case{10, false}, Case{64, true}}) {
        ASSERT_EQ(Call(block, kOpBeginTransaction, 0).status, 0);
        for (std::uint16_t i = 0; i + 1 < c.inserts; ++i) {
            ASSERT_EQ(Call(block, kOpInsert, 0, "", Rec(i, i == 4 ? "zack" : "bert")).status, 0);
        }
        const std::int16_t last = Call(block, kOpInsert, 0, "", Rec(99, "carl")).status;
        if (c.refused_by_last_insert) {
            EXPECT_EQ(last, kRmIoError) << c.inserts;
        } else {
            EXPECT_EQ(last, 0);
            EXPECT_EQ(Call(block, kOpGetFirst, 0).status, kRmIoError) << c.inserts;
        }
        EXPECT_EQ(Call(block, kOpInsert, 0, "", Rec(7, "dora")).status, kRmIoError);
        EXPECT_EQ(Call(block, kOpEndTransaction, 0).status, kRmIoError) << c.inserts;
        EXPECT_EQ(RecordCount(block), 1u) << c.inserts;
        ASSERT_EQ(Call(block, kOpGetFirst, 0).status, 0);
        EXPECT_EQ(Call(block, kOpGetNext, 0, "", "", 0).status, kRmEndOfFile) << c.inserts;
    }
}

TEST_P(Navigation, OwnerNameGuardsTheFile) {
    FileSpec spec = MakeSpec(8, {{{0, 2, 0}}});
    spec.owner = "SECR";
    const std::string path = PathOf("owned.dat");
    ASSERT_EQ(Create(path, FileSpecBuffer(spec)), 0);
    EXPECT_EQ(Create(path, FileSpecBuffer(spec)), kRmFileExists);
    Block a, b, c;
    EXPECT_EQ(Open(a, path, kOpenNormal, "NOPE"), kRmWrongOwner);
    EXPECT_EQ(Open(b, path, kOpenNormal, ""), kRmWrongOwner);
    EXPECT_EQ(Open(c, path, kOpenNormal, "SECR"), 0);
}

INSTANTIATE_TEST_SUITE_P(Storages, Navigation, ::testing::Values(Storage::kFiles, Storage::kServer),
                         StorageName);

}  // namespace
