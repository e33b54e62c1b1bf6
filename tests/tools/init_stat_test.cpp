// `ludraken-data init` and `stat`: the tree of a new installation, the
// dictionaries and data files it creates, and what stat reports of them.
#include <gtest/gtest.h>

#include <filesystem>

#include "tool_runner.h"

using namespace tool_test;

namespace {

namespace fs = std::filesystem;

// init must lay out every file below; the dictionary checks then read the bytes of one of them
// directly.
TEST(InitInstallation, CreatesTheTreeTheProgramReads) {
    ScratchDir dir;
    const std::string root = dir / "G";
    const RunResult init = RunTool({"init", root});
    ASSERT_EQ(init.exit_code, 0) << init.err;
    // Twelve paths under the root: the settings file, a form, a locale and a help file, then four
    // dictionaries under ddf and four data files under DADES.
    const char* const files[] = {"Vesk.ini",           "FORMS/LUDRAKEN.JPN", "LOCALE/LUDRAKEN.LNG",
                                 "AJUDA/LUDRAKEN.HLP", "ddf/PropietV.xdf",   "ddf/FinquesV.xdf",
                                 "ddf/DepartaV.xdf",   "ddf/CobramV.xdf",    "DADES/PropietV.dat",
                                 "DADES/FinquesV.dat", "DADES/DepartaV.dat", "DADES/CobramV.dat"};
    for (const char* file : files) {
        EXPECT_TRUE(fs::is_regular_file(root + "/" + file)) << file;
    }
    // A dictionary is a 16-bit length and that many bytes of the Create
    // buffer: the file block and one 16-byte block a segment.
    const std::string dictionary = ReadFile(root + "/ddf/CobramV.xdf");
    // Checked before any fixed offset is read, so a short file fails here instead of indexing past
    // its end.
    ASSERT_GE(dictionary.size(), 2u + 32u);
    // The length is little endian, low byte first: bytes 0x20 0x00 give 32, a 16-byte file block
    // plus one 16-byte segment block for the single-segment key of receipts.
    const std::size_t n =
        static_cast<unsigned char>(dictionary[0]) | static_cast<unsigned char>(dictionary[1]) << 8;
    EXPECT_EQ(n, 32u);
    // Nothing may follow the buffer.
    EXPECT_EQ(dictionary.size(), 2 + n);
    // Agrees with the record length 44 that stat reports for receipts.
    EXPECT_EQ(static_cast<unsigned char>(dictionary[2]), 44);  // record length
    EXPECT_EQ(static_cast<unsigned char>(dictionary[6]), 1);   // one key
}

// stat of every table on a new installation: record length, page size, a count of 0 and each key's
// segments.
TEST(InitInstallation, StatReportsRecordLengthKeysSegmentsAndCount) {
    ScratchDir dir;
    const std::string root = dir / "G";
    ASSERT_EQ(RunTool({"init", root}).exit_code, 0);
    struct Case {
        const char* table;
        const char* expected;  // stat's lines after the file name
    };
    // One case for each table; the expected text starts after stat's first line, which holds the
    // file's path in the scratch directory and is checked only for its "file " start.
    const Case cases[] = {
        {"owners",
         "record length 324\npage size 4096\nrecords 0\nkeys 1\n"
         "  key 0 segment: offset 0 length 2\n"},
        {"estates",
         "record length 204\npage size 4096\nrecords 0\nkeys 2\n"
         "  key 0 segment: offset 0 length 2\n"
         "  key 1 segment: offset 8 length 30 duplicates alternate-collating\n"},
        {"units",
         "record length 448\npage size 4096\nrecords 0\nkeys 1\n"
         "  key 0 segment: offset 0 length 4\n"},
        {"receipts",
         "record length 44\npage size 4096\nrecords 0\nkeys 1\n"
         "  key 0 segment: offset 0 length 9 duplicates\n"},
    };
    for (const Case& c : cases) {
        const RunResult stat = RunTool({"stat", root, c.table});
        EXPECT_EQ(stat.exit_code, 0) << c.table << ": " << stat.err;
        const std::size_t first_line = stat.out.find('\n');
        ASSERT_NE(first_line, std::string::npos) << c.table;
        EXPECT_EQ(stat.out.substr(0, 5), "file ");
        EXPECT_EQ(stat.out.substr(first_line + 1), c.expected) << c.table;
    }
}

TEST(InitInstallation, AgainKeepsTheRecordsAndCountsThem) {
    ScratchDir dir;
    const std::string root = dir / "G";
    ASSERT_EQ(RunTool({"init", root}).exit_code, 0);
    WriteFile(dir / "owners.csv", "code,name\n1,Puig\n2,Vil\xC3\xA0\n3,Serra\n");
    ASSERT_EQ(RunTool({"import", root, "owners", dir / "owners.csv"}).exit_code, 0);
    // A second init on the same root must keep the three imported records, not make the data files
    // anew.
    ASSERT_EQ(RunTool({"init", root}).exit_code, 0);
    const RunResult stat = RunTool({"stat", root, "owners"});
    // Newlines on both sides keep "records 30" or a longer count from matching.
    EXPECT_NE(stat.out.find("\nrecords 3\n"), std::string::npos) << stat.out;
}

// Status 2 for wrong use, 1 for a root that does not exist; G is never made, so the unknown table
// tenants must win over the missing root with 2.
TEST(InitInstallation, WrongUseIsRefused) {
    ScratchDir dir;
    struct Case {
        std::vector<std::string> arguments;
        int exit_code;
    };
    const Case cases[] = {
        {{}, 2},
        {{"init"}, 2},
        {{"stat", dir / "G", "tenants"}, 2},
        {{"export", dir / "G"}, 2},
        {{"stat", dir / "missing", "owners"}, 1},
        {{"export", dir / "missing", "owners"}, 1},
    };
    for (const Case& c : cases) {
        const RunResult run = RunTool(c.arguments);
        EXPECT_EQ(run.exit_code, c.exit_code) << testing::PrintToString(c.arguments);
        EXPECT_FALSE(run.err.empty());
        EXPECT_TRUE(run.out.empty());
    }
}

TEST(InitInstallation, ARootThatIsNoInstallationIsNamed) {
    ScratchDir dir;
    // missing never exists; empty is a directory with no DADES in it.
    const std::string missing = dir / "missing", empty = dir / "empty";
    std::filesystem::create_directories(empty);
    WriteFile(dir / "owners.csv", "code,name\n1,Puig\n");
    struct Case {
        std::vector<std::string> arguments;
        std::string message;
    };
    const Case cases[] = {
        {{"import", missing, "owners", dir / "owners.csv"},
         missing + ": the directory does not exist (ludraken-data init " + missing +
             " creates an installation there)"},
        {{"export", missing, "owners"}, missing + ": the directory does not exist"},
        {{"stat", missing, "receipts"}, missing + ": the directory does not exist"},
        {{"import", empty, "owners", dir / "owners.csv"},
         empty + ": not an installation: it has no DADES directory"},
    };
    for (const Case& c : cases) {
        const RunResult run = RunTool(c.arguments);
        EXPECT_EQ(run.exit_code, 1) << testing::PrintToString(c.arguments);
        EXPECT_NE(run.err.find(c.message), std::string::npos) << run.err;
        // These are errors about the root, not wrong use, so no usage text goes with them.
        EXPECT_EQ(run.err.find("usage"), std::string::npos) << run.err;
    }
    EXPECT_FALSE(std::filesystem::exists(missing)) << "nothing is created by the attempts";
}

// A Vesk.ini that is a link to a device is refused at once, with this
// tool's name, and never read until memory runs out.
TEST(InitInstallation, AVeskIniThatIsADeviceIsRefused) {
    ScratchDir dir;
    const std::string root = dir / "G";
    ASSERT_EQ(RunTool({"init", root}).exit_code, 0);
    fs::remove(root + "/Vesk.ini");
    fs::create_symlink("/dev/zero", root + "/Vesk.ini");
    // Both commands read Vesk.ini; stat also needs a table name.
    for (const char* command : {"init", "stat"}) {
        std::vector<std::string> arguments = {command, root};
        if (std::string(command) == "stat") arguments.push_back("receipts");
        const RunResult run = RunTool(arguments);
        EXPECT_EQ(run.exit_code, 1) << command;
        // rfind from position 0 returns 0 only when standard error begins with the tool's prefix.
        EXPECT_EQ(run.err.rfind("ludraken-data: ", 0), 0u) << command << ": " << run.err;
        EXPECT_NE(run.err.find("Vesk.ini"), std::string::npos) << command << ": " << run.err;
    }
}

// SQLite is loaded only when the first data file is opened or made; one
// that cannot be used stops the tool with status 20 naming the library and
// why, and leaves the data as they were.
TEST(InitInstallation, AnSqliteLibraryThatCannotBeUsedIsNamed) {
    ScratchDir dir;
    const std::string root = dir / "G";
    ASSERT_EQ(RunTool({"init", root}).exit_code, 0);
    // Snapshot of a data file, to show the failed run left it byte for byte.
    const std::string before = ReadFile(root + "/DADES/CobramV.dat");
    for (const std::vector<std::string>& command :
         {std::vector<std::string>{"stat", root, "receipts"},
          std::vector<std::string>{"init", dir / "H"}}) {
        // The fake library directory supplies a libsqlite3.so.0 that exports none of SQLite's
        // functions.
        const RunResult run = RunToolWithLibraries(FAKE_LIBSQLITE3_DIR, command);
        EXPECT_EQ(run.exit_code, 1) << command[0];
        EXPECT_NE(run.err.find("status 20: libsqlite3.so.0 lacks sqlite3_bind_blob"),
                  std::string::npos)
            << run.err;
    }
    EXPECT_EQ(ReadFile(root + "/DADES/CobramV.dat"), before);
    // The init of H fails when it comes to make its data files, so none may be left behind.
    EXPECT_FALSE(fs::exists(dir / "H/DADES/CobramV.dat"));
}

}  // namespace
