// Files that are not ours, bad Create buffers and bad calls: always a
// status, never a crash.
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <fstream>
#include <random>

#include "storage_fixture.h"

using namespace recman_test;

namespace {

// Opening a temporary ofstream truncates the file, and an empty string leaves an empty file; the
// stream is flushed and closed at the end of the statement, so the bytes are on disk before the
// following Open.
void WriteBytes(const std::string& path, const std::string& bytes) {
    std::ofstream(path, std::ios::binary) << bytes;
}

// BadInput runs once, while BadCalls takes the storage as a parameter and so runs once per storage
// instantiated below.
class BadInput : public EngineTest {};
class BadCalls : public StorageTest {};

TEST_F(BadInput, FilesThatAreNotOursAreRefused) {
    const std::string good = PathOf("good.dat");
    ASSERT_EQ(Create(good, FileSpecBuffer(MakeSpec(600, {{{0, 8, 0}}}))), 0);
    {
        Block block;
        ASSERT_EQ(Open(block, good), 0);
        // 300 records of 600 bytes, each starting with its loop index, so the records differ in
        // their leading bytes and the file grows past the size checked below.
        for (int i = 0; i < 300; ++i) {
            std::string rec(600, 'x');
            std::memcpy(rec.data(), &i, sizeof i);
            ASSERT_EQ(Call(block, kOpInsert, 0, "", rec).status, 0);
        }
        Call(block, kOpClose, 0);
    }
    std::string good_bytes;
    {
        std::ifstream in(good, std::ios::binary);
        good_bytes.assign(std::istreambuf_iterator<char>(in), {});
    }
    // The file must be large enough that the 100-byte, 4096-byte and half-size copies all cut it
    // part way; the records alone make 300 x 600 = 180000 bytes.
    ASSERT_GT(good_bytes.size(), 100000u);
    // A fixed seed gives the same random file on every run.
    std::mt19937 rng(7);
    std::string random(8192, '\0');
    for (char& c : random) c = static_cast<char>(rng());
    const std::string foreign = PathOf("foreign.dat");
    // A well-formed SQLite database whose only table is unrelated, so the check of the file's own
    // layout is what refuses it.
    sqlite3* db = nullptr;
    sqlite3_open(foreign.c_str(), &db);
    sqlite3_exec(db, "CREATE TABLE t(a); INSERT INTO t VALUES (1);", nullptr, nullptr, nullptr);
    sqlite3_close(db);

    struct Case {
        const char* name;
        std::string bytes;  // written unless empty name means the foreign file
    };
    const Case cases[] = {
        {"random.dat", random},
        {"empty.dat", ""},
        {"header-only.dat", good_bytes.substr(0, 100)},
        {"first-page.dat", good_bytes.substr(0, 4096)},
        {"half.dat", good_bytes.substr(0, good_bytes.size() / 2)},
        {"foreign.dat", ""},
    };
    for (const Case& c : cases) {
        const std::string path = PathOf(c.name);
        // The foreign file is already on disk; writing its empty bytes would turn it into an empty
        // file.
        if (std::string(c.name) != "foreign.dat") WriteBytes(path, c.bytes);
        Block block;
        const std::int16_t status = Open(block, path);
        if (status == 0) {
            // A truncated file may still open; reading it then fails with a status.
            std::int16_t read = 0;
            int records = 0;
            // The walk stops at the first failing status, or after 1000 steps in case a damaged
            // file keeps answering; records ends as the number of successful reads, e.g. First
            // plus 299 Nexts and the failing Next give 300.
            for (Result r = Call(block, kOpGetFirst, 0); r.status == 0 && records < 1000;
                 r = Call(block, kOpGetNext, 0, "", "", 0), ++records) {
                read = r.status;
            }
            EXPECT_LT(records, 300) << c.name << " cannot hold all records";
            (void)read;
            Call(block, kOpClose, 0);
        } else {
            EXPECT_TRUE(status == kRmNotOurFile || status == kRmIoError)
                << c.name << ": " << status;
        }
    }
}

TEST_P(BadCalls, CreateBuffersAreChecked) {
    // A valid spec for 100-byte records; most bad buffers below are copies of it with one field
    // patched.
    const std::string with_segment(FileSpecBuffer(MakeSpec(100, {{{0, 10, 0}}})));
    std::string too_long = with_segment;
    // Bytes 0 and 1 hold the record length low byte first: 1537 = 0x0601 is stored as 0x01 then
    // 0x06, one past the 1536 limit.
    too_long[0] = static_cast<char>(1537 & 0xFF);
    too_long[1] = static_cast<char>(1537 >> 8);
    std::string outside = with_segment;
    // The segment would then run to 95 + 10 = 105, past the record.
    outside[16] = 95;  // position 95, length 10, record 100
    std::string no_collating = FileSpecBuffer(MakeSpec(100, {{{0, 10, kSegAlternate}}}));
    struct Case {
        const char* what;
        std::string buffer;
        std::int16_t status;
    };
    const Case cases[] = {
        {"missing dictionary (nothing read)", "", kRmInvalidRecordLength},
        {"all blanks", std::string(1536, ' '), kRmInvalidRecordLength},
        {"file block only", with_segment.substr(0, 16), kRmInvalidKeyCount},
        {"record longer than 1536", too_long, kRmInvalidRecordLength},
        {"key longer than 255",
         FileSpecBuffer(MakeSpec(600, {{{0, 200, kSegContinued}, {200, 56, 0}}})),
         kRmInvalidKeyLength},
        {"segment outside the record", outside, kRmInvalidKeyPosition},
        {"alternate collating without its table", no_collating.substr(0, 32), kRmInvalidCollating},
        {"a good one", with_segment, 0},
    };
    int n = 0;
    for (const Case& c : cases) {
        const std::string path = PathOf("c" + std::to_string(n++) + ".dat");
        // The buffer is padded with blanks to 1536 bytes, but length still carries the case's own
        // size, so the empty case is passed with length 0.
        std::string data = c.buffer;
        data.resize(1536, ' ');
        Block block;
        std::uint32_t length = static_cast<std::uint32_t>(c.buffer.size());
        // The file name is passed NUL-terminated in the key buffer, with the key length counting
        // only the name's characters.
        std::string key = path + '\0';
        EXPECT_EQ(RecordCall(kOpCreate, block.bytes, data.data(), length, key.data(),
                             static_cast<std::uint8_t>(path.size()), kCreateKeepExisting),
                  c.status)
            << c.what;
        // Nothing is made for a refused buffer.
        Block opened;
        // Open reports a missing file after every refused Create, which shows that no file was
        // left behind.
        EXPECT_EQ(Open(opened, path), c.status == 0 ? 0 : kRmFileNotFound) << c.what;
    }
}

TEST_P(BadCalls, BadCallsGiveStatuses) {
    const std::string path = PathOf("calls.dat");
    ASSERT_EQ(Create(path, FileSpecBuffer(MakeSpec(10, {{{0, 4, 0}}}))), 0);
    Block block;
    ASSERT_EQ(Open(block, path), 0);
    struct Case {
        const char* what;
        std::int16_t op;
        std::int8_t key_number;
        std::uint8_t key_length;
        std::int16_t status;
    };
    const Case cases[] = {
        {"unknown operation", 99, 0, 255, kRmInvalidOperation},
        {"negative operation", -5, 0, 255, kRmInvalidOperation},
        {"lock bias on a write", kOpInsert + kLockBias, 0, 255, kRmInvalidOperation},
        {"unknown key number", kOpGetFirst, 7, 255, kRmInvalidKeyNumber},
        {"negative key number", kOpGetEqual, -1, 255, kRmInvalidKeyNumber},
        {"key buffer shorter than the key", kOpGetEqual, 0, 3, kRmKeyBufferTooShort},
        {"next without a current record", kOpGetNext, 0, 0, kRmNoCurrentRecord},
        {"update without a current record", kOpUpdate, 0, 255, kRmNoCurrentRecord},
        {"position without a current record", kOpGetPosition, 0, 255, kRmNoCurrentRecord},
        {"direct to position 0", kOpGetDirect, 0, 255, kRmInvalidPosition},
    };
    for (const Case& c : cases) {
        // Key length 255 offers a full key buffer, and 3 is one byte short of the 4-byte key; the
        // ten zero data bytes match the record length and give position 0 to Get Direct.
        const Result r = Call(block, c.op, c.key_number, "", std::string(10, '\0'), c.key_length);
        EXPECT_EQ(r.status, c.status) << c.what;
    }
    // closed copies the block while it is open; once the original is closed through block, the
    // copy must be refused too.
    Block zero, closed = block;
    EXPECT_EQ(Call(zero, kOpGetFirst, 0).status, kRmNotOpen);
    EXPECT_EQ(Call(block, kOpClose, 0).status, 0);
    EXPECT_EQ(Call(closed, kOpGetFirst, 0).status, kRmNotOpen) << "a stale copy of the block";
    // The server knows no directories: a file is named by its base name.
    struct PathCase {
        const char* what;
        std::string path;
        std::int16_t on_files, on_server;
    };
    const PathCase paths[] = {
        {"missing file", PathOf("missing.dat"), kRmFileNotFound, kRmFileNotFound},
        {"missing directory", PathOf("no-dir/x.dat"), kRmInvalidFileName, kRmFileNotFound},
        {"a directory", dir_.string(), kRmInvalidFileName, kRmFileNotFound},
        {"name too long for a table", PathOf(std::string(64, 'n') + ".dat"), kRmFileNotFound,
         kRmInvalidFileName},
        {"the server's catalog", PathOf("recman_files.dat"), kRmFileNotFound, kRmInvalidFileName},
    };
    for (const PathCase& c : paths) {
        // block is closed here, so each Open starts afresh; the expected status depends on which
        // storage this run uses.
        EXPECT_EQ(Open(block, c.path), OnServer() ? c.on_server : c.on_files) << c.what;
    }
    // The open mode is passed in the key-number slot, so an unknown mode 5 comes back as an
    // invalid key number.
    EXPECT_EQ(Open(block, path, 5), kRmInvalidKeyNumber);
    Block read_only;
    ASSERT_EQ(Open(read_only, path, kOpenReadOnly), 0);
    // A read-only open still gets a block, but any write through it is refused.
    EXPECT_EQ(Call(read_only, kOpInsert, 0, "", std::string(10, 'a')).status, kRmAccessDenied);
}

// StorageName gives each instance its name, so a failure shows which storage it came from.
INSTANTIATE_TEST_SUITE_P(Storages, BadCalls, ::testing::Values(Storage::kFiles, Storage::kServer),
                         StorageName);

}  // namespace
