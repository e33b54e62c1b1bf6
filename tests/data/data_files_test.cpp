// Opening the data files: the slot table, path and dictionary names,
// creation from the dictionary, closing, key information.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>
#include <thread>

#include "data/record_layouts.h"
#include "data/record_ops.h"
#include "data_fixture.h"

using namespace data_test;

namespace {

FileSpec SmallSpec() {
    return MakeSpec(16, {{{0, 2, kSegBinary}}, {{2, 8, kSegDuplicates}}});
}

class DataFiles : public DataTest {};

TEST_F(DataFiles, OwnerNameIsTheOneTheFilesAreCreatedWith) {
    EXPECT_EQ(DataOwnerName(), Text(layout::kDataOwner));
    EXPECT_EQ(DataOwnerName().size(), 4u);
}

// Start-up opens the four files of the program; none exists yet, so each is
// created from its dictionary. The first lands in slot 40, the next in 39.
TEST_F(DataFiles, ProgramFilesAreCreatedFromTheirDictionariesAndFillTheTableFromTheTop) {
    auto spec = [](std::uint16_t length, std::vector<std::vector<Seg>> keys) {
        FileSpec s = MakeSpec(length, std::move(keys), true);
        s.owner = layout::kDataOwner;
        return FileSpecBuffer(s);
    };
    WriteDictionary("PropietV", spec(324, {{{0, 2, 0}}}));
    WriteDictionary("FinquesV",
                    spec(204, {{{0, 2, 0}}, {{8, 30, kSegDuplicates | kSegAlternate}}}));
    WriteDictionary("DepartaV", spec(448, {{{0, 2, 0}, {2, 2, 0}}}));
    WriteDictionary("CobramV",
                    spec(44, {{{0, 2, kSegDuplicates}, {2, 2, 0}, {4, 4, 0}, {8, 1, 0}}}));

    struct Case {
        std::int16_t id;
        const char* path;
        std::span<char> record;
        std::int16_t slot, key0_length;
        std::int32_t record_length;
    };
    const Case cases[] = {
        {kOwnersFile, "DADES\\PropietV", OwnerRecord, 40, 2, 324},
        {kEstatesFile, "DADES\\FinquesV", EstateRecord, 39, 2, 204},
        {kUnitsFile, "DADES\\DepartaV", UnitRecord, 38, 4, 448},
        {kReceiptsFile, "DADES\\CobramV", ReceiptRecord, 37, 9, 44},
    };
    for (const Case& c : cases) {
        std::int16_t status = -1;
        OpenDataFile(c.id, RootDir + c.path, c.record, status);
        EXPECT_EQ(status, 0) << c.path;
        EXPECT_EQ(FindFileSlot(c.id), c.slot) << c.path;
        std::int16_t key_length = 0;
        std::int32_t record_length = 0;
        GetKeyInfo(c.id, 0, key_length, record_length);
        EXPECT_EQ(key_length, c.key0_length) << c.path;
        EXPECT_EQ(record_length, c.record_length) << c.path;
        EXPECT_EQ(CurrentKeyImage(c.id), Text(static_cast<std::size_t>(c.key0_length), '\0'));
    }
    EXPECT_TRUE(Exists("DADES/CobramV.dat"));
    EXPECT_EQ(FindFileSlot(999), -36);
    EXPECT_TRUE(seen.ends.empty());
}

TEST_F(DataFiles, KeyInformation) {
    MakeFile("Proves",
             MakeSpec(16, {{{0, 2, kSegBinary}},
                           {{2, 3, kSegDuplicates}, {5, 4, 0}, {9, 1, 0}},
                           {{10, 6, 0}}}),
             {});
    std::int16_t status = -1;
    char record[16];
    OpenDataFile(7, RootDir + "DADES\\Proves", record, status);
    ASSERT_EQ(status, 0);
    struct Case {
        std::int16_t file_id, key_number, key_length;
        std::int32_t record_length;
    };
    const Case cases[] = {
        {7, 0, 2, 16},   // one segment
        {7, 1, 8, 16},   // three segments add up
        {7, 2, 6, 16},   // after a key of several segments
        {7, 3, 0, 16},   // no such key
        {7, -1, 0, 16},  // nor this one
        {8, 0, 0, 0},    // not open
    };
    for (const Case& c : cases) {
        std::int16_t key_length = -1;
        std::int32_t record_length = -1;
        GetKeyInfo(c.file_id, c.key_number, key_length, record_length);
        EXPECT_EQ(key_length, c.key_length) << c.file_id << " key " << c.key_number;
        EXPECT_EQ(record_length, c.record_length) << c.file_id << " key " << c.key_number;
    }
}

// The extension is ".dat" unless the last component has a dot; the
// dictionary is named after the base name, before the leftmost dot.
TEST_F(DataFiles, PathSplitNamesTheFileAndItsDictionary) {
    struct Case {
        const char* path;        // after the root
        const char* dictionary;  // base name of the .xdf
        const char* created;     // relative to the root
    };
    const Case cases[] = {
        {"DADES\\PropietV", "PropietV", "DADES/PropietV.dat"},
        {"DADES\\a.b.c", "a", "DADES/a.b.c"},
        {"DADES/slash.x", "slash", "DADES/slash.x"},
        {"DADES\\dot.dir\\plain", "plain", "DADES/dot.dir/plain.dat"},
    };
    std::filesystem::create_directories(root_ / "DADES" / "dot.dir");
    std::int16_t id = 1;
    for (const Case& c : cases) {
        WriteDictionary(c.dictionary, FileSpecBuffer(SmallSpec()));
        char record[16];
        std::int16_t status = -1;
        OpenDataFile(id++, RootDir + c.path, record, status);
        EXPECT_EQ(status, 0) << c.path;
        EXPECT_TRUE(Exists(c.created)) << c.path;
    }
    EXPECT_TRUE(seen.ends.empty());
}

TEST_F(DataFiles, DirectoriesAreFoundWhateverTheirLetterCase) {
    std::filesystem::create_directories(root_ / "dades");
    std::filesystem::remove_all(root_ / "DADES");
    WriteDictionary("cobramv", FileSpecBuffer(SmallSpec()));
    char record[16];
    std::int16_t status = -1;
    OpenDataFile(kReceiptsFile, RootDir + "DADES\\CobramV", record, status);
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(Exists("dades/CobramV.dat"));
}

TEST_F(DataFiles, TableStatuses) {
    MakeFile("Proves", SmallSpec(), {});
    const Text path = RootDir + "DADES\\Proves";
    char record[16];
    std::int16_t status = -1;
    for (std::int16_t id = 1; id <= 40; ++id) {
        OpenDataFile(id, path, record, status);
        ASSERT_EQ(status, 0) << id;
        EXPECT_EQ(FindFileSlot(id), 41 - id);
    }
    EXPECT_EQ(FindFileSlot(41), 0);

    struct Case {
        std::int16_t id;
        std::int16_t status;
    };
    const Case cases[] = {
        {41, kStatusTableFull}, {40, kStatusAlreadyOpen}, {1, kStatusAlreadyOpen}};
    for (const Case& c : cases) {
        status = -1;
        OpenDataFile(c.id, path, record, status);
        EXPECT_EQ(status, c.status) << c.id;
    }
    EXPECT_EQ(FindFileSlot(1), 40);
    EXPECT_TRUE(seen.ends.empty());
}

TEST_F(DataFiles, IdentifierZeroMatchesAFreeSlotAndIsAlreadyOpen) {
    MakeFile("Proves", SmallSpec(), {});
    char record[16];
    std::int16_t status = -1;
    OpenDataFile(0, RootDir + "DADES\\Proves", record, status);
    EXPECT_EQ(status, kStatusAlreadyOpen);
    EXPECT_EQ(FindFileSlot(0), 1);
    EXPECT_EQ(FindFileSlot(5), -40);
}

TEST_F(DataFiles, AfterCloseNoIdentifierIsOpenAndFilesOpenAgain) {
    MakeFile("Proves", SmallSpec(), {Bytes({1, 0}) + std::string(14, 'a')});
    char record[16];
    std::int16_t status = -1;
    OpenDataFile(kEstatesFile, RootDir + "DADES\\Proves", record, status);
    ASSERT_EQ(status, 0);
    SetLockMode(kEstatesFile, "A", status);

    CloseDataFiles(status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(FindFileSlot(kEstatesFile), -40);
    ReadByKey(kEstatesFile, 0, Bytes({1, 0}), 0, status);
    EXPECT_EQ(status, kStatusNotOpen);
    EXPECT_EQ(ReadAtPosition(kEstatesFile, 0), 0);
    EXPECT_EQ(CurrentKeyImage(kEstatesFile), "");

    OpenDataFile(kEstatesFile, RootDir + "DADES\\Proves", record, status);
    ASSERT_EQ(status, 0);
    EXPECT_EQ(LockModeOf(kEstatesFile), 0);
    ReadByKey(kEstatesFile, 0, Bytes({1, 0}), 0, status);
    EXPECT_EQ(status, 0);
    EXPECT_EQ(std::string(record, 16), Bytes({1, 0}) + std::string(14, 'a'));
}

// Two copies of the program start on an installation whose file is missing:
// both fail to open it, one creates it, and the other's create then finds it
// there. That copy must open the file, not refuse it. The dictionary here is
// a pipe, so that the other copy can make the file exactly while this one
// reads the dictionary.
TEST_F(DataFiles, AFileCreatedByAnotherCopyMeanwhileIsOpened) {
    MakeFile("Plantilla", SmallSpec(), {});
    const std::string dictionary = (root_ / "ddf" / "Cursa.xdf").string();
    ASSERT_EQ(::mkfifo(dictionary.c_str(), 0600), 0);
    std::thread other_copy([&] {
        // Wait (at most 10 s) until the dictionary is being read.
        int fd = -1;
        for (int tries = 0; fd < 0 && tries < 1000; ++tries) {
            fd = ::open(dictionary.c_str(), O_WRONLY | O_NONBLOCK);
            if (fd < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        if (fd < 0) return;
        std::filesystem::copy_file(root_ / "DADES" / "Plantilla.dat",
                                   root_ / "DADES" / "Cursa.dat");
        const std::string buffer = FileSpecBuffer(SmallSpec());
        std::string bytes;
        bytes.push_back(static_cast<char>(buffer.size() & 0xFF));
        bytes.push_back(static_cast<char>(buffer.size() >> 8));
        bytes += buffer;
        const int flags = ::fcntl(fd, F_GETFL);
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
        EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
        ::close(fd);
    });
    std::int16_t status = -1;
    char record[16];
    OpenDataFile(7, RootDir + "DADES\\Cursa", record, status);
    other_copy.join();
    EXPECT_EQ(status, 0);
    EXPECT_TRUE(seen.ends.empty());
    EXPECT_GT(FindFileSlot(7), 0);
}

}  // namespace
