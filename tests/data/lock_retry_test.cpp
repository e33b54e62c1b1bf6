// Files and records locked by another process: the open that waits 3000 ms
// between attempts, and the lock modes of the record reads with their
// random delay and message. The other process is the record engine's lock
// holder program; the waits run on the virtual clock.
#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>

#include "app/language.h"
#include "app/program.h"
#include "console/colour_schemes.h"
#include "console/keyboard.h"
#include "console/window_stack.h"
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

// The waits of an open, in milliseconds, between two attempts: the waits of
// the data layer come in slices, at the end of each the keys are looked at.
std::vector<std::int32_t> WaitedBetweenAttempts(const std::vector<std::int32_t>& slices) {
    std::vector<std::int32_t> waited;
    std::int32_t sum = 0;
    for (std::int32_t ms : slices) {
        sum += ms;
        if (sum >= 3000) {
            waited.push_back(sum);
            sum = 0;
        }
    }
    if (sum > 0) waited.push_back(sum);
    return waited;
}

// An open that meets an exclusive open elsewhere waits 3000 ms and tries
// again for as long as the lock lasts. Meanwhile a box says which file is
// waited for and why, and that Esc ends the program; keys typed during the
// wait are dropped, and the screen is given back when the file opens.
TEST_F(Locks, OpenOfALockedFileIsRetriedEveryThreeSecondsWithAMessage) {
    holder = Spawn(path_, "exclusive");
    ASSERT_EQ(holder.status, 0);
    release_after = 4 * 30;
    seen.on_wait = [](std::size_t count) {
        ReleaseAfter(count);
        if (count % 7 == 0) QueueText("12a");  // typed while waiting
    };
    const Text screen = ScreenText();
    OpenProves();
    EXPECT_EQ(WaitedBetweenAttempts(seen.waits),
              (std::vector<std::int32_t>{3000, 3000, 3000, 3000}));
    EXPECT_GE(VirtualClockMs(), 12000);  // the looks at the keys count too
    for (const Text& s : screens_at_wait) {
        EXPECT_NE(s.find("UN ALTRE PROGRAMA T\x90 EL FITXER " + RootDir +
                         "DADES\\Proves EN \xE9S EXCLUSIU."),
                  Text::npos)
            << s;
        EXPECT_NE(s.find("ESC ACABA EL PROGRAMA."), Text::npos) << s;
    }
    EXPECT_EQ(ScreenText(), screen);
    EXPECT_EQ(WinDepth, 0);
    EXPECT_EQ(PendingInputCount(), 0u);
    EXPECT_TRUE(seen.ends.empty());
    std::int16_t status = -1;
    ReadByKey(kFile, 0, Bytes({2, 0}), 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(record_, 16), Rec(2));
}

// Esc during the wait ends the program in order: the box goes, every data
// file already open is closed, and the program ends with the refusal's
// message (the end hook returns here, and so does the open, with 85). The
// box speaks the session language.
TEST_F(Locks, EscWhileWaitingForALockedFileEndsTheProgram) {
    struct Case {
        const char* language;
        const char* waiting;
    };
    const Case cases[] = {
        {"CAT", "UN ALTRE PROGRAMA T\x90 EL FITXER "},
        {"SPA", "OTRO PROGRAMA TIENE EL FICHERO "},
        {"GLG", "OUTRO PROGRAMA TEN O FICHEIRO "},
        {"OCI", "UN AUTE PROGRAMA A ETH FICH\xD4R "},
    };
    // The installation's language file.
    std::ifstream shipped(LUDRAKEN_SOURCE_DIR "/data/LOCALE/LUDRAKEN.LNG", std::ios::binary);
    WriteFile("LOCALE/LUDRAKEN.LNG", std::string(std::istreambuf_iterator<char>(shipped), {}));
    ProgramName = "LUDRAKEN";
    LanguageFileName.clear();
    MakeFile("Altre", MakeSpec(16, {{{0, 2, kSegBinary}}}), {Rec(1)});
    for (const Case& c : cases) {
        SCOPED_TRACE(c.language);
        LanguageCode = c.language;
        seen = Seen{};
        screens_at_wait.clear();
        std::int16_t status = -1;
        char other[16] = {};
        OpenDataFile(505, RootDir + "DADES\\Altre", other, status);
        ASSERT_EQ(status, 0);
        holder = Spawn(path_, "exclusive");
        ASSERT_EQ(holder.status, 0);
        release_after = 1000;
        seen.on_wait = [](std::size_t count) {
            ReleaseAfter(count);
            if (count == 45) QueueKeys({'x', keys::kEsc});
        };
        const Text screen = ScreenText();
        status = -1;
        OpenDataFile(kFile, RootDir + "DADES\\Proves", record_, status);
        EXPECT_EQ(status, kRmFileLocked);
        EXPECT_EQ(seen.waits.size(), 45u);
        ASSERT_FALSE(screens_at_wait.empty());
        EXPECT_NE(screens_at_wait[0].find(c.waiting + RootDir + "DADES\\Proves"), Text::npos)
            << screens_at_wait[0];
        ASSERT_EQ(seen.ends.size(), 1u);
        EXPECT_NE(seen.ends[0].find(RootDir + "DADES\\Proves (85)"), Text::npos) << seen.ends[0];
        EXPECT_TRUE(seen.screen_at_key_wait.empty()) << "no second box to dismiss";
        EXPECT_EQ(ScreenText(), screen);
        EXPECT_EQ(WinDepth, 0);
        EXPECT_LE(FindFileSlot(505), 0) << "the files already open are closed";
        EXPECT_LE(FindFileSlot(kFile), 0);
        Kill(holder);
    }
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
