// Reading records: by key, stepping, by position; key images; lock modes.
#include "data/record_ops.h"

#include <gtest/gtest.h>

#include <cstring>

#include "console/console.h"
#include "data_fixture.h"
#include "recman/lock_holder_process.h"

using namespace data_test;

namespace {

// Record of 16 bytes: n (2 bytes, binary key 0), a name (8 bytes, key 1,
// duplicates, upper-case collating), key 2 = 3n (binary) + "xy", then "ff".
std::string Rec(unsigned n, const char* name) {
    // Every byte starts as a blank, so only the replaced ranges carry data. For example, Rec(256,
    // "zeta") stores bytes 0 and 1 as 0x00, 0x01. Since 3n is 768, bytes 10 and 11 are 0x00, 0x03:
    // both numbers go low byte first.
    std::string r(16, ' ');
    r[0] = static_cast<char>(n & 0xFF);
    r[1] = static_cast<char>(n >> 8);
    std::string padded = name;
    padded.resize(8, ' ');
    r.replace(2, 8, padded);
    r[10] = static_cast<char>((3 * n) & 0xFF);
    r[11] = static_cast<char>((3 * n) >> 8);
    r.replace(12, 4, "xyff");
    return r;
}

// Keys 0 and 2 grow with n. Key 1 collates the names as ALFA, BETA, BETA, DELTA, GAMMA, ZETA, and
// its two BETA entries are duplicates.
const std::vector<std::string> kRecords = {
    Rec(1, "alfa"),  Rec(2, "BETA"),  Rec(3, "beta"),
    Rec(4, "gamma"), Rec(5, "DELTA"), Rec(256, "zeta"),
};

constexpr std::int16_t kFile = 42;

class RecordOps : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        // The segments match Rec: key 0 covers bytes 0-1, key 1 covers bytes 2-9, and key 2 joins
        // bytes 10-11 with the plain "xy" at 12-13.
        MakeFile("Proves",
                 MakeSpec(16,
                          {{{0, 2, kSegBinary}},
                           {{2, 8, kSegDuplicates | kSegAlternate}},
                           {{10, 2, kSegBinary | kSegDuplicates}, {12, 2, 0}}},
                          true),
                 kRecords);
        std::int16_t status = -1;
        // record_ becomes the record variable of slot kFile, so every later read of that slot
        // writes into it.
        OpenDataFile(kFile, RootDir + "DADES\\Proves", record_, status);
        ASSERT_EQ(status, 0);
    }
    std::string Record() const { return std::string(record_, sizeof record_); }
    // A failed read is reported as a fatal failure, but the ASSERT only leaves this helper, so the
    // calling test goes on.
    void Read(std::int16_t key, const std::string& value, std::int16_t direction = 0) {
        std::int16_t status = -1;
        ReadByKey(kFile, key, value, direction, status);
        ASSERT_EQ(status, 0);
    }
    char record_[16] = {};
};

const std::string kSentinel(16, '#');

TEST_F(RecordOps, ReadByKey) {
    struct Case {
        const char* what;
        std::int16_t file_id, key;
        std::string value;
        std::int16_t direction, status;
        std::string record;  // after the read
    };
    // A direction of 0 asks for an equal key, a positive one for greater or equal and a negative
    // one for less or equal; 5 and -3 act as 1 and -1. Key 0 compares as a number, so 6 finds 256
    // even though 256's first stored byte is 0.
    const Case cases[] = {
        {"equal", kFile, 0, Bytes({3, 0}), 0, 0, kRecords[2]},
        {"equal, missing", kFile, 0, Bytes({7, 0}), 0, kRmKeyNotFound, kSentinel},
        {"greater or equal, as numbers", kFile, 0, Bytes({6, 0}), 1, 0, kRecords[5]},
        {"less or equal", kFile, 0, Bytes({6, 0}), -1, 0, kRecords[4]},
        {"short value completed with zeros", kFile, 0, Bytes({3}), 0, 0, kRecords[2]},
        {"long value cut to the key", kFile, 0, Bytes({3, 0, 9, 9}), 0, 0, kRecords[2]},
        {"collated equal, first duplicate", kFile, 1, "Beta    ", 0, 0, kRecords[1]},
        {"collated greater or equal", kFile, 1, "c", 5, 0, kRecords[4]},
        {"collated less or equal", kFile, 1, "zz", -3, 0, kRecords[5]},
        {"greater than everything", kFile, 0, Bytes({0xFF, 0xFF}), 1, kRmEndOfFile, kSentinel},
        {"no key 3", kFile, 3, Bytes({3, 0}), 0, kStatusNoSuchKey, kSentinel},
        {"no key -1", kFile, -1, Bytes({3, 0}), 0, kStatusNoSuchKey, kSentinel},
        {"not open", 99, 0, Bytes({3, 0}), 0, kStatusNotOpen, kSentinel},
    };
    for (const Case& c : cases) {
        // The sentinel makes a failed read visible, because the record stays all '#' when nothing
        // was copied.
        std::memcpy(record_, kSentinel.data(), sizeof record_);
        std::int16_t status = -1;
        ReadByKey(c.file_id, c.key, c.value, c.direction, status);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(Record(), c.record) << c.what;
    }
}

TEST_F(RecordOps, UnknownKeyNumberLeavesTheCurrentKeyAlone) {
    Read(1, "gamma   ");
    const Text before = CurrentKeyImage(kFile);
    std::int16_t status = -1;
    // Key number 9 does not exist, so the call must fail without changing which key the file walks
    // along.
    ReadByKey(kFile, 9, "x", 0, status);
    EXPECT_EQ(status, kStatusNoSuchKey);
    EXPECT_EQ(CurrentKeyImage(kFile), before);
    // From GAMMA the next name is ZETA, which shows the current key is still 1.
    StepRecords(kFile, 1, status);  // still along the names
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Record(), kRecords[5]);
}

TEST_F(RecordOps, StepRecords) {
    struct Case {
        const char* what;
        std::int16_t key;
        std::string from;  // read with Get Equal first
        std::int16_t count, status;
        std::string record;
    };
    // After a failed step the record variable keeps what it held before the call, as the
    // end-of-file cases expect.
    const Case cases[] = {
        {"three forward lands on the third", 0, Bytes({1, 0}), 3, 0, kRecords[3]},
        {"zero reads nothing", 0, Bytes({1, 0}), 0, 0, kRecords[0]},
        {"one back", 0, Bytes({3, 0}), -1, 0, kRecords[1]},
        {"two back", 0, Bytes({3, 0}), -2, 0, kRecords[0]},
        {"past the end leaves the record", 0, Bytes({4, 0}), 5, kRmEndOfFile, kRecords[3]},
        {"before the start", 0, Bytes({1, 0}), -1, kRmEndOfFile, kRecords[0]},
        {"duplicates in the order written", 1, "alfa    ", 2, 0, kRecords[2]},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh equal read, so no case depends on the one before it.
        Read(c.key, c.from);
        std::int16_t status = -1;
        StepRecords(kFile, c.count, status);
        EXPECT_EQ(status, c.status) << c.what;
        EXPECT_EQ(Record(), c.record) << c.what;
    }
    std::int16_t status = -1;
    StepRecords(99, 1, status);
    EXPECT_EQ(status, kStatusNotOpen);
}

// A failed step keeps the key of the last record reached, zero bytes and all,
// so the image of the current key still names that record.
TEST_F(RecordOps, StepsKeepKeysWithZeroBytes) {
    Read(0, Bytes({5, 0}));
    std::int16_t status = -1;
    // The step reaches 256 and then fails at the end. The record variable still holds 5, but the
    // position stays on 256.
    StepRecords(kFile, 3, status);  // to 256, then the end
    EXPECT_EQ(status, kRmEndOfFile);
    EXPECT_EQ(Record(), kRecords[4]);
    // Key 0 of 256 is stored as 0x00, 0x01. Its image reverses the bytes, and the zero byte must
    // survive.
    EXPECT_EQ(CurrentKeyImage(kFile), Bytes({1, 0}));
    // One step back lands on 5 only because the position was on 256.
    StepRecords(kFile, -1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Record(), kRecords[4]);
}

TEST_F(RecordOps, ReadAtPosition) {
    // Position 0 asks for the position of the current record, and with none read yet the answer is
    // 0.
    EXPECT_EQ(ReadAtPosition(kFile, 0), 0) << "no current record yet";
    Read(0, Bytes({3, 0}));
    const std::int32_t third = ReadAtPosition(kFile, 0);
    EXPECT_NE(third, 0);
    Read(1, "zeta    ");
    EXPECT_NE(ReadAtPosition(kFile, 0), third);

    // A nonzero position reads that record and returns a status instead of a position.
    EXPECT_EQ(ReadAtPosition(kFile, third), 0);
    EXPECT_EQ(Record(), kRecords[2]);
    // The read by position keeps key number 1 from the last Read, so the image is record 3's name
    // upper-cased.
    EXPECT_EQ(CurrentKeyImage(kFile), "BETA    ") << "the key of the current key number";
    std::int16_t status = -1;
    // The second BETA is followed by DELTA.
    StepRecords(kFile, 1, status);  // goes on from there along the names
    EXPECT_EQ(status, 0);
    EXPECT_EQ(Record(), kRecords[4]);

    std::memcpy(record_, kSentinel.data(), sizeof record_);
    // Positions that name no record leave the record variable untouched.
    EXPECT_EQ(ReadAtPosition(kFile, 9999), kRmInvalidPosition);
    EXPECT_EQ(ReadAtPosition(kFile, -1), kRmInvalidPosition);
    EXPECT_EQ(Record(), kSentinel);
    // An unopened slot returns 0 both when asked for its position and when asked for a read.
    EXPECT_EQ(ReadAtPosition(99, 0), 0);
    EXPECT_EQ(ReadAtPosition(99, third), 0);
}

TEST_F(RecordOps, KeyImages) {
    struct Case {
        const char* what;
        std::int16_t key;
        std::string value, image;
    };
    // KeyImage uses the key number of the last read. Binary segments are reversed, and a short
    // binary value is padded with zeros first, so {1} becomes {1, 0} and then {0, 1}.
    const Case cases[] = {
        {"binary reversed", 0, Bytes({1, 2}), Bytes({2, 1})},
        {"empty binary value", 0, "", Bytes({0, 0})},
        {"bytes past the key kept", 0, Bytes({1, 2, 3}), Bytes({2, 1, 3})},
        {"collated bytes present", 1, "beta", "BETA"},
        {"binary then plain segment", 2, Bytes({1, 2}) + "xy", Bytes({2, 1}) + "xy"},
        {"binary segment completed", 2, Bytes({1}), Bytes({0, 1})},
    };
    for (const Case& c : cases) {
        // The value is the first record cut from the chosen key's offset: 2 for the names, 10 for
        // key 2 and 0 otherwise. This read also sets the current key number that KeyImage uses.
        Read(c.key, kRecords[0].substr(c.key == 1 ? 2 : c.key == 2 ? 10 : 0));
        EXPECT_EQ(KeyImage(c.value, kFile), c.image) << c.what;
    }
    // For an unopened file the value comes back unchanged and the current image is empty.
    EXPECT_EQ(KeyImage(Bytes({1, 2}), 99), Bytes({1, 2}));
    EXPECT_EQ(CurrentKeyImage(99), "");
}

// Images of the keys met along a key never go down: they order as the
// record manager does.
TEST_F(RecordOps, CurrentKeyImagesFollowTheKeyOrder) {
    for (std::int16_t key : {0, 1, 2}) {
        // A greater-or-equal read of an empty value lands on the first record along that key.
        Read(key, "", 1);
        Text previous = CurrentKeyImage(kFile);
        std::int16_t status = 0;
        int seen_records = 1;
        for (;;) {
            StepRecords(kFile, 1, status);
            if (status != 0) break;
            const Text image = CurrentKeyImage(kFile);
            // Images compare as byte strings, so for key 0 this holds only because the bytes are
            // reversed. Stored as 0x00, 0x01, 256 would sort before 5, which is 0x05, 0x00.
            EXPECT_LE(previous, image) << "key " << key;
            previous = image;
            ++seen_records;
        }
        // Six is the size of kRecords, so every walk has to reach each record.
        EXPECT_EQ(seen_records, 6) << "key " << key;
    }
}

// A record variable shorter than the file's records gets only what fits.
TEST_F(RecordOps, ShortRecordVariableIsNeverOverrun) {
    char guarded[24];
    std::memset(guarded, '#', sizeof guarded);
    std::int16_t status = -1;
    // The same file opens again in slot 43, with the middle 8 bytes of guarded as its record
    // variable. The 8 bytes on either side stay '#' unless something writes past it.
    OpenDataFile(43, RootDir + "DADES\\Proves", std::span<char>(guarded + 8, 8), status);
    ASSERT_EQ(status, 0);
    ReadByKey(43, 0, Bytes({4, 0}), 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(guarded, 24),
              std::string(8, '#') + kRecords[3].substr(0, 8) + std::string(8, '#'));
    // From 4 the two steps pass 5 and end on 256.
    StepRecords(43, 2, status);
    EXPECT_EQ(status, 0);
    // Reading the current record again at its own position returns 0 and rewrites only the first 8
    // bytes.
    EXPECT_EQ(ReadAtPosition(43, ReadAtPosition(43, 0)), 0);
    EXPECT_EQ(std::string(guarded, 24),
              std::string(8, '#') + kRecords[5].substr(0, 8) + std::string(8, '#'));
}

TEST_F(RecordOps, LockModesAndTheirStack) {
    constexpr std::int16_t kOther = 44;
    std::int16_t status = -1;
    char other_record[16];
    // A second slot on the same file shows that each slot keeps its own mode and stack.
    OpenDataFile(kOther, RootDir + "DADES\\Proves", other_record, status);
    ASSERT_EQ(status, 0);
    struct Case {
        std::int16_t file_id;
        const char* letters;
        std::int16_t mode, other_mode;
    };
    // Traced: "a" sets 1, "+b" pushes 1 and sets 2, and "+D" pushes 2 and sets 0. Each "-" pops,
    // and a pop on an empty stack keeps the mode. "Bxyz?" sets 2, "" changes nothing, and "+a-"
    // pushes and pops within one call.
    const Case cases[] = {
        {kFile, "a", 1, 0},     {kFile, "+b", 2, 0}, {kOther, "+A", 2, 1}, {kFile, "+D", 0, 1},
        {kOther, "-", 0, 0},    {kFile, "-", 2, 0},  {kFile, "-", 1, 0},   {kFile, "-", 1, 0},
        {kFile, "Bxyz?", 2, 0}, {kFile, "", 2, 0},   {kFile, "+a-", 2, 0}, {kOther, "-", 2, 0},
    };
    for (const Case& c : cases) {
        status = -7;
        SetLockMode(c.file_id, c.letters, status);
        // Success leaves status as the caller set it, so -7 stays.
        EXPECT_EQ(status, -7) << c.letters;
        EXPECT_EQ(LockModeOf(kFile), c.mode) << c.file_id << " " << c.letters;
        EXPECT_EQ(LockModeOf(kOther), c.other_mode) << c.file_id << " " << c.letters;
    }
    SetLockMode(99, "A", status);
    EXPECT_EQ(status, kStatusNotOpen);
}

// A mode pushed before the files were closed must not come back to the file
// that takes the same slot afterwards.
TEST_F(RecordOps, ClosingTheFilesForgetsThePushedLockModes) {
    std::int16_t status = -1;
    SetLockMode(kFile, "+b", status);
    ASSERT_EQ(LockModeOf(kFile), 2);
    CloseDataFiles(status);
    ASSERT_EQ(status, 0);
    OpenDataFile(kFile, RootDir + "DADES\\Proves", record_, status);
    ASSERT_EQ(status, 0);
    // If the stack from before the close had survived, this pop would bring back 2 instead of
    // keeping 1.
    SetLockMode(kFile, "a", status);
    SetLockMode(kFile, "-", status);
    EXPECT_EQ(LockModeOf(kFile), 1);
}

}  // namespace

// A scan goes on in the records it started with when another process's
// transaction commits meanwhile; once the program has waited for its
// operator, the next step reads the committed records: no read snapshot is
// kept across the wait (it would hold back the file's checkpoints).
TEST_F(RecordOps, WaitingForTheOperatorEndsTheReadSnapshot) {
    const std::string path = (root_ / "DADES" / "Proves.dat").string();
    const auto mark = [&] {
        // Spawns a helper process on the data file, which commits its change and is then finished.
        recman_test::Holder h = recman_test::Spawn(path, "mark");
        ASSERT_EQ(h.status, 0);
        recman_test::Finish(h);
    };
    std::int16_t status = -1;
    Read(0, std::string("\x01\x00", 2));
    mark();
    // The scan began before the commit, so this step still sees record 2 as it was.
    StepRecords(kFile, 1, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(Record(), kRecords[1]) << "without a wait the scan keeps its records";

    // No key is queued: the poll is where the program would wait.
    InputEvent event;
    // Even with nothing queued, this poll counts as the wait that ends the snapshot.
    PollInput(event);
    StepRecords(kFile, 1, status);
    ASSERT_EQ(status, 0);
    // Byte 4 lies in record 3's name, and the test expects the helper's committed change there.
    EXPECT_EQ(Record()[4], 'm') << "after the wait the step reads the committed records";
}
