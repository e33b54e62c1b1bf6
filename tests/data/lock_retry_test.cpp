// Files and records locked by another process: the open that waits 3000 ms
// between attempts, and the lock modes of the record reads with their
// random delay and message. The other process is the record engine's lock
// holder program; the waits run on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>

#include "data/record_ops.h"
#include "data_fixture.h"
#include "recman/lock_holder_process.h"

using namespace data_test;
using recman_test::Finish;
using recman_test::Holder;
using recman_test::Kill;
using recman_test::Spawn;

namespace {

// The holder of the running test, let go after a number of waits.
Holder holder;
std::size_t release_after = 0;
std::vector<Text> screens_at_wait;

void ReleaseAfter(std::size_t count) {
    screens_at_wait.push_back(ScreenText());
    if (count >= release_after) Finish(holder);
}

std::string Rec(unsigned n) {
    std::string r(16, 'r');
    r[0] = static_cast<char>(n);
    r[1] = 0;
    return r;
}

class Locks : public DataTest {
  protected:
    void SetUp() override {
        DataTest::SetUp();
        path_ = (root_ / "DADES" / "Proves.dat").string();
        MakeFile("Proves", MakeSpec(16, {{{0, 2, kSegBinary}}}), {Rec(1), Rec(2), Rec(3)});
        screens_at_wait.clear();
        seen.on_wait = ReleaseAfter;
    }
    void TearDown() override {
        Kill(holder);
        DataTest::TearDown();
    }
    void OpenProves() {
        std::int16_t status = -1;
        OpenDataFile(kFile, RootDir + "DADES\\Proves", record_, status);
        ASSERT_EQ(status, 0);
    }
    static constexpr std::int16_t kFile = 506;
    std::string path_;
    char record_[16] = {};
};

const char kLockMessage[] = "FITXER BLOQUEJAT. ESPEREU UN MOMENT.";

// An open that meets an exclusive open elsewhere waits 3000 ms and tries
// again, silently, for as long as the lock lasts.
TEST_F(Locks, OpenOfALockedFileIsRetriedEveryThreeSeconds) {
    holder = Spawn(path_, "exclusive");
    ASSERT_EQ(holder.status, 0);
    release_after = 4;
    const Text screen = ScreenText();
    OpenProves();
    EXPECT_EQ(seen.waits, (std::vector<std::int32_t>{3000, 3000, 3000, 3000}));
    EXPECT_EQ(VirtualClockMs(), 12000);
    for (const Text& s : screens_at_wait) EXPECT_EQ(s, screen) << "no message while waiting";
    EXPECT_TRUE(seen.ends.empty());
    std::int16_t status = -1;
    ReadByKey(kFile, 0, Bytes({2, 0}), 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(record_, 16), Rec(2));
}

// In lock mode 1 a record or file held by another is tried again after a
// random delay; the message comes before the second attempt and goes with
// the first attempt that ends otherwise. Lock mode 2 reports the lock, and
// mode 0 reads without locking.
TEST_F(Locks, LockedRecordsByLockMode) {
    struct Case {
        const char* action;  // of the holder, on record 2
        const char* letters;
        std::int16_t status;
        std::size_t waits;
    };
    const Case cases[] = {
        {"lock", "A", 0, 3}, {"lock", "A", 0, 1},        {"lock", "B", kRmRecordLocked, 0},
        {"lock", "D", 0, 0}, {"transaction", "A", 0, 2}, {"transaction", "B", kRmFileLocked, 0},
    };
    OpenProves();
    std::int16_t status = -1;
    ReadByKey(kFile, 0, Bytes({2, 0}), 0, status);
    const std::int32_t position = ReadAtPosition(kFile, 0);
    ASSERT_NE(position, 0);
    for (const Case& c : cases) {
        const std::string label =
            std::string(c.action) + " " + c.letters + " " + std::to_string(c.waits);
        SetLockMode(kFile, "A", status);
        ReadByKey(kFile, 0, Bytes({1, 0}), 0, status);  // lets record 2 go
        SetLockMode(kFile, c.letters, status);
        holder = Spawn(path_, c.action, static_cast<std::uint32_t>(position));
        ASSERT_EQ(holder.status, 0) << label;
        seen.waits.clear();
        screens_at_wait.clear();
        release_after = c.waits;
        const Text screen = ScreenText();
        std::memset(record_, '#', sizeof record_);

        ReadByKey(kFile, 0, Bytes({2, 0}), 0, status);
        EXPECT_EQ(status, c.status) << label;
        EXPECT_EQ(std::string(record_, 16), c.status == 0 ? Rec(2) : std::string(16, '#')) << label;
        ASSERT_EQ(seen.waits.size(), c.waits) << label;
        for (std::size_t i = 0; i < c.waits; ++i) {
            EXPECT_GE(seen.waits[i], 1) << label;
            EXPECT_LE(seen.waits[i], 10001) << label;
            const bool shown = screens_at_wait[i].find(kLockMessage) != Text::npos;
            EXPECT_EQ(shown, i > 0) << label << " wait " << i + 1;
        }
        EXPECT_EQ(ScreenText(), screen) << label << ": the message is gone";
        Finish(holder);
    }
}

TEST_F(Locks, LockMessageInTheSessionLanguage) {
    struct Case {
        const char* language;
        const char* message;
    };
    const Case cases[] = {
        {"SPA", "FICHERO BLOQUEADO. ESPERE UN MOMENTO."},
        {"GLG", "FICHEIRO BLOQUEADO. ESPERE UM MOMENTO."},
        {"OCI", "FICH\xD4R BLOQUEJAT. ESPERATZ UN MOMENT."},
        {"CAT", kLockMessage},
    };
    OpenProves();
    std::int16_t status = -1;
    ReadByKey(kFile, 0, Bytes({2, 0}), 0, status);
    const std::int32_t position = ReadAtPosition(kFile, 0);
    for (const Case& c : cases) {
        LanguageCode = c.language;
        SetLockMode(kFile, "A", status);
        ReadByKey(kFile, 0, Bytes({1, 0}), 0, status);  // lets record 2 go
        holder = Spawn(path_, "lock", static_cast<std::uint32_t>(position));
        ASSERT_EQ(holder.status, 0) << c.language;
        seen.waits.clear();
        screens_at_wait.clear();
        release_after = 2;
        ReadByKey(kFile, 0, Bytes({2, 0}), 0, status);
        EXPECT_EQ(status, 0);
        ASSERT_EQ(screens_at_wait.size(), 2u);
        EXPECT_NE(screens_at_wait[1].find(c.message), Text::npos) << c.language;
        Finish(holder);
    }
}

// Other statuses come back at once in lock mode 1, without a wait; a
// step that ends on a locked record waits as a read by key does.
TEST_F(Locks, OnlyLocksAreWaitedFor) {
    OpenProves();
    std::int16_t status = -1;
    ReadByKey(kFile, 0, Bytes({2, 0}), 0, status);
    const std::int32_t position = ReadAtPosition(kFile, 0);
    ReadByKey(kFile, 0, Bytes({1, 0}), 0, status);
    SetLockMode(kFile, "A", status);
    holder = Spawn(path_, "lock", static_cast<std::uint32_t>(position));
    ASSERT_EQ(holder.status, 0);

    ReadByKey(kFile, 0, Bytes({9, 0}), 0, status);
    EXPECT_EQ(status, kRmKeyNotFound);
    EXPECT_TRUE(seen.waits.empty());

    ReadByKey(kFile, 0, Bytes({1, 0}), 0, status);
    release_after = 1;
    StepRecords(kFile, 1, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(seen.waits.size(), 1u);
    EXPECT_EQ(std::string(record_, 16), Rec(2));
}

}  // namespace
