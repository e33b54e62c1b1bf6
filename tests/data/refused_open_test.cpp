// A data file the program cannot open: the box, the orderly end, and the
// files that are not ours or cannot be created.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include "data_fixture.h"

using namespace data_test;

namespace {

FileSpec SmallSpec() {
    return MakeSpec(16, {{{0, 2, kSegBinary}}});
}

class RefusedOpen : public DataTest {
  protected:
    // Opens DADES\CobramV and expects the refusal with that status.
    void ExpectRefused(std::int16_t expected, const std::string& label) {
        char record[16];
        std::memset(record, 'r', sizeof record);
        std::int16_t status = -1;
        const Text path = RootDir + "DADES\\CobramV";
        OpenDataFile(kReceiptsFile, path, record, status);
        EXPECT_EQ(status, expected) << label;
        ASSERT_EQ(seen.ends.size(), 1u) << label;
        EXPECT_EQ(seen.ends[0],
                  "NO ES POT ACCEDIR AL FITXER " + path + " (" + std::to_string(expected) + ")")
            << label;
        EXPECT_EQ(FindFileSlot(kReceiptsFile), -40) << label;
        EXPECT_EQ(std::string(record, sizeof record), std::string(16, 'r')) << label;
    }
};

std::string Dictionary(const std::string& buffer, std::size_t declared) {
    std::string bytes;
    bytes.push_back(static_cast<char>(declared & 0xFF));
    bytes.push_back(static_cast<char>(declared >> 8));
    return bytes + buffer;
}

// The box is centred on the screen with the message in the session language,
// the path as the caller gave it and the status; keys typed before it are
// dropped; after a key the screen comes back and the data files are closed
// before the program ends.
TEST_F(RefusedOpen, BoxInTheSessionLanguageThenOrderlyEnd) {
    struct Case {
        const char* language;
        const char* message;
    };
    const Case cases[] = {
        {"CAT", "NO ES POT ACCEDIR AL FITXER "},    {"SPA", "NO SE PUEDE ACCEDER AL FICHERO "},
        {"GLG", "NOM SE PODE ACEDER AO FICHEIRO "}, {"OCI", "NON SE P\xE3T ACCEDIR ATH FICH\xD4R "},
        {"ENG", "NO ES POT ACCEDIR AL FITXER "},
    };
    WriteFile("DADES/CobramV.dat", "not a data file at all");
    MakeFile("Proves", SmallSpec(), {});
    for (const Case& c : cases) {
        StartVirtualConsole();
        seen = Seen{};
        LanguageCode = c.language;
        char other[16];
        std::int16_t status = -1;
        OpenDataFile(1, RootDir + "DADES\\Proves", other, status);
        ASSERT_EQ(status, 0);
        const Text screen_before = ScreenText();
        QueueText("typed ahead");

        char record[44];
        OpenDataFile(kReceiptsFile, RootDir + "DADES\\CobramV", record, status);
        const Text expected = Text(c.message) + RootDir + "DADES\\CobramV (30)";
        EXPECT_EQ(status, kRmNotOurFile) << c.language;
        ASSERT_EQ(seen.screen_at_key_wait.size(), 1u);
        EXPECT_NE(seen.screen_at_key_wait[0].find(expected), Text::npos)
            << c.language << ": " << seen.screen_at_key_wait[0];
        EXPECT_EQ(seen.pending_at_key_wait, 0u) << c.language;
        EXPECT_EQ(BeepCount(), 1) << c.language;
        EXPECT_EQ(ScreenText(), screen_before) << c.language;
        ASSERT_EQ(seen.ends.size(), 1u);
        EXPECT_EQ(seen.ends[0], expected) << c.language;
        EXPECT_EQ(FindFileSlot(1), -40) << "the data files are closed";
    }
}

// Files that are not the record manager's, or not ours, are refused with
// the status it gave.
TEST_F(RefusedOpen, FilesThatAreNotOursAreRefusedWithAStatus) {
    struct Case {
        const char* label;
        std::function<void(RefusedOpen&)> prepare;
        std::int16_t status;
    };
    const Case cases[] = {
        {"random bytes",
         [](RefusedOpen& t) {
             std::string noise(4096, '\0');
             for (std::size_t i = 0; i < noise.size(); ++i)
                 noise[i] = static_cast<char>(i * 7919 % 251);
             t.WriteFile("DADES/CobramV.dat", noise);
         },
         kRmNotOurFile},
        {"empty file", [](RefusedOpen& t) { t.WriteFile("DADES/CobramV.dat", ""); }, kRmNotOurFile},
        {"truncated file",
         [](RefusedOpen& t) {
             t.MakeFile("CobramV", SmallSpec(), {Bytes({1, 0}) + std::string(14, 'x')});
             std::filesystem::resize_file(t.root_ / "DADES" / "CobramV.dat", 300);
             std::filesystem::remove(t.root_ / "DADES" / "CobramV.dat-wal");
         },
         kRmNotOurFile},
        {"another owner",
         [](RefusedOpen& t) {
             FileSpec spec = SmallSpec();
             spec.owner = "ABCD";
             t.MakeFile("CobramV", spec, {});
         },
         kRmWrongOwner},
    };
    for (const Case& c : cases) {
        seen = Seen{};
        std::filesystem::remove_all(root_ / "DADES");
        std::filesystem::create_directories(root_ / "DADES");
        c.prepare(*this);
        ExpectRefused(c.status, c.label);
    }
}

// A data file the operator may not read is an access error, and the box
// says which access is missing. Root reads every file, so the test needs
// an ordinary user.
TEST_F(RefusedOpen, AnUnreadableFileNamesTheMissingAccess) {
    if (::geteuid() == 0) GTEST_SKIP() << "root may read every file";
    MakeFile("CobramV", SmallSpec(), {});
    const std::string data = (root_ / "DADES" / "CobramV.dat").string();
    ::chmod(data.c_str(), 0);
    char record[16];
    std::int16_t status = -1;
    const Text path = RootDir + "DADES\\CobramV";
    OpenDataFile(kReceiptsFile, path, record, status);
    ::chmod(data.c_str(), 0644);
    EXPECT_EQ(status, kRmAccessDenied);
    ASSERT_EQ(seen.ends.size(), 1u);
    EXPECT_EQ(seen.ends[0], "NO ES POT ACCEDIR AL FITXER " + path +
                                " (46) Falta el perm\xA1s de lectura del fitxer.");
}

// The dictionary is read only when the file is missing; what it holds goes
// to the Create, whose status refuses the open when it fails.
TEST_F(RefusedOpen, DictionaryThatCannotCreateTheFile) {
    FileSpec long_record = SmallSpec();
    long_record.record_length = 1537;
    FileSpec long_key = MakeSpec(400, {{{0, 200, 0}, {200, 100, 0}}});
    const std::string good = FileSpecBuffer(SmallSpec());
    struct Case {
        const char* label;
        std::string dictionary;  // empty: no dictionary file
        std::int16_t status;
    };
    const Case cases[] = {
        {"no dictionary", "", kRmInvalidRecordLength},
        {"length only", Dictionary("", 0), kRmInvalidRecordLength},
        // The blanks after the 20 bytes read as a segment with the
        // alternate collating flag and no table.
        {"declares more than it holds", Dictionary(good.substr(0, 20), good.size()),
         kRmInvalidCollating},
        {"record over 1536 bytes", Dictionary(FileSpecBuffer(long_record), 48),
         kRmInvalidRecordLength},
        {"key over 255 bytes", Dictionary(FileSpecBuffer(long_key), 64), kRmInvalidKeyLength},
    };
    for (const Case& c : cases) {
        seen = Seen{};
        std::filesystem::remove_all(root_ / "ddf");
        std::filesystem::create_directories(root_ / "ddf");
        if (!c.dictionary.empty()) WriteFile("ddf/CobramV.xdf", c.dictionary);
        ExpectRefused(c.status, c.label);
        EXPECT_FALSE(Exists("DADES/CobramV.dat")) << c.label;
    }
}

TEST_F(RefusedOpen, PathLongerThanTheRecordManagerTakesIsRefused) {
    char record[16];
    std::int16_t status = -1;
    const Text path = RootDir + "DADES\\" + std::string(260, 'n');
    OpenDataFile(kReceiptsFile, path, record, status);
    EXPECT_EQ(status, kRmInvalidFileName);
    ASSERT_EQ(seen.ends.size(), 1u);
    EXPECT_EQ(FindFileSlot(kReceiptsFile), -40);
}

}  // namespace
