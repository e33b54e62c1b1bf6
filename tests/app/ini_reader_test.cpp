/*
 * Tests ReadIniValue on files written to scratch directories. The tests cover how a section and
 * key are found, how comments and quotes are cut, and how odd line ends, binary bytes and very
 * long lines are handled. They also check that unreadable paths give empty text, that suite-style
 * paths resolve, and that files without an end or past kMaxWholeFileBytes end the program. Every
 * lookup is a separate call with a path, so no state passes between cases.
 */
#include "app/ini_reader.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/safe_files.h"
#include "support/scratch_dir.h"

using test_support::ScratchDir;

namespace {

// One expected result: the section and key passed to ReadIniValue and the text it must return.
struct Lookup {
    const char* section;
    const char* key;
    Text expected;
};

// Reads each lookup from the same file and names its section and key on failure, so the failing
// row can be found.
void ExpectLookups(const std::string& path, std::initializer_list<Lookup> lookups) {
    for (const Lookup& l : lookups)
        EXPECT_EQ(ReadIniValue(path, l.section, l.key), l.expected)
            << "[" << l.section << "] " << l.key;
}

}  // namespace

TEST(IniReader, SectionsKeysCommentsAndQuotes) {
    ScratchDir dir;
    // Each line feeds one lookup below. Early stands before any header and the second Titol
    // repeats a key. The [ Sistema ] header has blanks and trailing text, and Data1 to Data6 vary
    // quotes and blanks. Only and Late sit in another section and in a repeated one, and the last
    // header lacks its closing bracket.
    const std::string path = dir.Write("Sessio.ini",
                                       "Early=before any section\r\n"
                                       "[Menu]\r\n"
                                       "Titol=Main ; note\r\n"
                                       "  Indented key  = v\r\n"
                                       "not a key line\r\n"
                                       "   ; only a comment\r\n"
                                       "\r\n"
                                       "Titol=second, never seen\r\n"
                                       "[ Sistema ] text after the bracket\r\n"
                                       "Data1= abc\r\n"
                                       "Data2=\"abc\"\r\n"
                                       "Data3= \"x\"\r\n"
                                       "Data4=\"\r\n"
                                       "Data5=\"\"\r\n"
                                       "Data6=\"a;b\"\r\n"
                                       "Idioma=SPA;CAT\r\n"
                                       "Empty=\r\n"
                                       "Equals=a=b\r\n"
                                       "[Other]\r\n"
                                       "Only=here\r\n"
                                       "[Sistema]\r\n"
                                       "Late=second block\r\n"
                                       "[Open header\r\n"
                                       "K=open\r\n");
    // Sections and keys match without regard to case or surrounding blanks, so " menu " finds
    // [Menu]. The value runs from the first '=' to the first ';', so "Titol=Main ; note" gives
    // "Main " and "Equals=a=b" gives "a=b".
    ExpectLookups(path, {
                            // The blank before the comment belongs to the value.
                            {" menu ", "titol", "Main "},
                            {"MENU", "indented key", " v"},
                            {"Menu", "not a key line", ""},
                            {"Menu", "Early", ""},
                            {"", "Early", ""},
                            {"Sistema", "Data1", " abc"},
                            {"Sistema", "Data2", "abc"},
                            // A value starting with a blank keeps its quotes.
                            {"Sistema", "Data3", " \"x\""},
                            {"Sistema", "Data4", "\""},
                            {"Sistema", "Data5", ""},
                            // The comment is cut before the quotes are looked at.
                            {"Sistema", "Data6", "\"a"},
                            {"Sistema", "Idioma", "SPA"},
                            {"Sistema", "Empty", ""},
                            {"Sistema", "Equals", "a=b"},
                            // The next header ends the search; a repeated section is not searched.
                            {"Sistema", "Only", ""},
                            {"Sistema", "Late", ""},
                            {"Other", "Only", "here"},
                            {"Open header", "K", "open"},
                            {"Missing", "Titol", ""},
                        });
}

TEST(IniReader, LineEndsAndDamagedFiles) {
    ScratchDir dir;
    // As long as a file may be (kMaxWholeFileBytes) leaves room for.
    const std::string long_line(kMaxWholeFileBytes - 64, 'x');
    // Each case rewrites t.ini and looks up K in [S]. The cases holding NUL bytes are built with
    // an explicit length, because a plain literal would end at the first NUL.
    struct Case {
        const char* name;
        std::string content;
        Text expected;
    } const cases[] = {
        {"LF only", "[S]\nK=v\n", "v"},
        {"CR LF", "[S]\r\nK=v\r\n", "v"},
        {"no final line end", "[S]\r\nK=v", "v"},
        {"header without final line end before EOF", "[S]", ""},
        {"NUL bytes and binary junk before the key",
         std::string("[S]\r\n\0\0\xff\xfe=\x01\r\n\x80[\r\nK=v\r\n", 20), "v"},
        {"NUL bytes inside the value", std::string("[S]\nK=a\0b\n", 11), std::string("a\0b", 3)},
        {"very long line before the key", "[S]\r\n" + long_line + "\r\nK=v\r\n", "v"},
        {"very long value", "[S]\r\nK=" + long_line, long_line},
        {"empty file", "", ""},
    };
    for (const Case& c : cases) {
        std::string path = dir.Write("t.ini", c.content);
        EXPECT_EQ(ReadIniValue(path, "S", "K"), c.expected) << c.name;
    }
}

TEST(IniReader, UnreadablePathsGiveEmptyText) {
    ScratchDir dir;
    EXPECT_EQ(ReadIniValue(dir.Path() + "missing.ini", "S", "K"), "");
    EXPECT_EQ(ReadIniValue(dir.Path() + "no\\such\\dir.ini", "S", "K"), "");
    EXPECT_EQ(ReadIniValue(dir.Path(), "S", "K"), "");  // a directory
    EXPECT_FALSE(dir.Exists("missing.ini"));
}

TEST(IniReader, SuitePathsResolveThroughTheFileLayer) {
    ScratchDir dir;
    // The file on disk is Term1/VeskTerm.ini, and the lookup reaches it through a backslash path
    // in upper case; the section and key also differ in case from the file's.
    dir.Write("Term1/VeskTerm.ini", "[Sistema]\r\nIdioma=GLG\r\n");
    EXPECT_EQ(ReadIniValue(dir.Path() + "TERM1\\VESKTERM.INI", "sistema", "IDIOMA"), "GLG");
}

// A settings file is read whole: one that never ends (a link to /dev/zero),
// a FIFO nobody writes to, or one past 1 MiB is refused with a message naming
// it, never read until memory runs out or waited on for ever.
TEST(IniReaderDeathTest, FilesWithoutEndOrTooLargeEndTheProgram) {
    // The threadsafe style re-runs the test binary for each EXPECT_EXIT instead of forking the
    // running process as it stands.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    ScratchDir dir;
    std::filesystem::create_symlink("/dev/zero", dir.Path() + "zero.ini");
    EXPECT_EXIT(ReadIniValue(dir.Path() + "zero.ini", "S", "K"), ::testing::ExitedWithCode(1),
                "un fitxer normal: .*zero\\.ini");
    // Opening a FIFO for reading waits for a writer, and this test starts none, so the call can
    // only return through the refusal.
    ASSERT_EQ(::mkfifo((dir.Path() + "fifo.ini").c_str(), 0600), 0);
    EXPECT_EXIT(ReadIniValue(dir.Path() + "fifo.ini", "S", "K"), ::testing::ExitedWithCode(1),
                "fifo\\.ini");
    // The 10 bytes of "[S]\r\nK=v\r\n" plus kMaxWholeFileBytes semicolons put this file 10 bytes
    // past the limit. The full.ini file below has 10 fewer semicolons, is exactly
    // kMaxWholeFileBytes long, and is still read.
    const std::string large =
        dir.Write("large.ini", "[S]\r\nK=v\r\n" + std::string(kMaxWholeFileBytes, ';'));
    EXPECT_EXIT(ReadIniValue(large, "S", "K"), ::testing::ExitedWithCode(1),
                "massa gran .*large\\.ini");
    // Up to the limit it is read.
    const std::string full =
        dir.Write("full.ini", "[S]\r\nK=v\r\n" + std::string(kMaxWholeFileBytes - 10, ';'));
    EXPECT_EQ(ReadIniValue(full, "S", "K"), "v");
}
