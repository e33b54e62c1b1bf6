/*
 * Checks TranslateText against language files written under the session's root directory. The
 * tests cover which item of a record each language code takes, how keys are matched, when a
 * missing file is created empty, that an edited file is seen on the next call without being
 * written, and that a file that never ends, is not regular or is too large ends the program. Each
 * test starts from a fresh scratch root with a locale subdirectory and sets LanguageCode before
 * translating.
 */
#include "app/language.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>

#include "app/safe_files.h"
#include "app/session_config.h"
#include "language_session_fixture.h"
#include "support/scratch_dir.h"

using test_support::ScratchDir;

namespace {

// Records hold a Catalan key followed by items that the cases below take for GLG, OCI and SPA, in
// that order. A quoted item may hold a comma or trailing blanks. The second PENDENT record is
// never reached, because the first match wins.
const char kLanguageFile[] =
    "PENDENT,PENDENTE,PENDENT OC,PENDIENTE\r\n"
    "\"TOTAL           \",\"TOTAL GL        \",\"TOTAL OC        \",\"TOTAL ES        \"\r\n"
    "\"Codi, finca\",\"C\xa2"
    "digo, finca\",\"C\xa2"
    "di, finca\",\"C\xa2"
    "digo, finca\"\r\n"
    "BUIT,,,\r\n"
    "PENDENT,second,second,second\r\n"
    // A record short of one item shifts every record after it.
    "CURT,nom\x82s\r\n"
    "SEGUENT,g,o,s\r\n";

class LanguageTest : public LanguageSessionTest {
  protected:
    void SetUp() override {
        // The base SetUp runs first, so the program name is set and the remembered file name is
        // cleared before this test's root is chosen.
        LanguageSessionTest::SetUp();
        // The language file is looked up under RootDir's locale directory, so pointing RootDir
        // here keeps every test inside its scratch directory.
        RootDir = dir_.Path();
        dir_.MakeDir("locale");
    }

    ScratchDir dir_;
};

}  // namespace

// Matching is exact: case, trailing blanks and quoting all count. "TOTAL" misses the padded key,
// while the blank-padded key finds its padded Spanish item. CURT's record is one item short, so
// its Spanish item is read from the next line ("g"), and SEGUENT is then found by no record.
TEST_F(LanguageTest, TranslatesByExactCatalanKey) {
    dir_.Write("locale/ludraken.lng", kLanguageFile);
    struct Case {
        const char* language;
        Text text;
        Text expected;
    } const cases[] = {
        {"SPA", "PENDENT", "PENDIENTE"},
        {"GLG", "PENDENT", "PENDENTE"},
        {"OCI", "PENDENT", "PENDENT OC"},
        {"CAT", "PENDENT", "PENDENT"},
        {"   ", "PENDENT", "PENDENT"},
        {"ENG", "PENDENT", "PENDENT"},
        {"SPA", "pendent", "pendent"},
        {"SPA", "PENDENT ", "PENDENT "},
        {"SPA", "TOTAL           ", "TOTAL ES        "},
        {"SPA", "TOTAL", "TOTAL"},
        {"GLG", "Codi, finca",
         "C\xa2"
         "digo, finca"},
        {"OCI", "BUIT", ""},
        {"SPA", "CURT", "g"},
        {"SPA", "SEGUENT", "SEGUENT"},
        {"SPA", "", ""},
    };
    for (const Case& c : cases) {
        LanguageCode = c.language;
        // LanguageCode is set afresh for each case, and TranslateText reads it on every call.
        EXPECT_EQ(TranslateText(c.text), c.expected) << c.language << " [" << c.text << "]";
    }
    // The file was written in lower case, yet the name remembered is the program's, so the lookup
    // found it under that name.
    EXPECT_EQ(LanguageFileName, "LUDRAKEN");
}

TEST_F(LanguageTest, MissingFileIsCreatedEmptyExceptInCatalan) {
    struct Case {
        const char* language;
        bool created;
    } const cases[] = {{"CAT", false}, {"   ", true}, {"SPA", true}};
    for (const Case& c : cases) {
        // Removing the file before each case keeps a file created by one case from hiding whether
        // the next one creates it.
        std::filesystem::remove(dir_.Path() + "locale/LUDRAKEN.LNG");
        LanguageCode = c.language;
        EXPECT_EQ(TranslateText("PENDENT"), "PENDENT") << c.language;
        EXPECT_EQ(dir_.Exists("locale/LUDRAKEN.LNG"), c.created) << c.language;
        if (c.created) {
            EXPECT_EQ(dir_.Size("locale/LUDRAKEN.LNG"), 0u);
        }
    }
}

TEST_F(LanguageTest, FileEditsAreSeenAtOnceAndNeverWritten) {
    LanguageCode = "SPA";
    dir_.Write("locale/LUDRAKEN.LNG", "PENDENT,a,b,c");
    EXPECT_EQ(TranslateText("PENDENT"), "c");
    EXPECT_EQ(TranslateText("ULTIM"), "ULTIM");
    dir_.Write("locale/LUDRAKEN.LNG", "PENDENT,a,b,PENDIENTE\nULTIM\n");
    EXPECT_EQ(TranslateText("PENDENT"), "PENDIENTE");
    // A last record holding only its key is not used.
    EXPECT_EQ(TranslateText("ULTIM"), "ULTIM");
    // 28 is the length of the content written just above, so translating left the file untouched.
    EXPECT_EQ(dir_.Size("locale/LUDRAKEN.LNG"), 28u);
}

TEST_F(LanguageTest, NoLocaleDirectoryLeavesTextsAlone) {
    std::filesystem::remove_all(dir_.Path() + "locale");
    LanguageCode = "SPA";
    EXPECT_EQ(TranslateText("PENDENT"), "PENDENT");
}

// The language file is read whole for every translation: one that never
// ends or is past 1 MiB ends the program with a message naming it (in
// Catalan: the texts that would translate it are what is refused), never
// read until memory runs out. A FIFO there is not waited on.
TEST_F(LanguageTest, LanguageFileWithoutEndOrTooLargeEndsTheProgram) {
    // The threadsafe style runs each death statement in a freshly started copy of the test binary,
    // so the child does not inherit this process's threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    LanguageCode = "SPA";
    const std::string path = dir_.Path() + "locale/LUDRAKEN.LNG";
    std::filesystem::create_symlink("/dev/zero", path);
    EXPECT_EXIT(TranslateText("PENDENT"), ::testing::ExitedWithCode(1),
                "no \xC3\xA9s un fitxer normal: .*LUDRAKEN\\.LNG");
    std::filesystem::remove(path);
    ASSERT_EQ(::mkfifo(path.c_str(), 0600), 0);
    EXPECT_EXIT(TranslateText("PENDENT"), ::testing::ExitedWithCode(1), "LUDRAKEN\\.LNG");
    std::filesystem::remove(path);
    // Padding the valid file with kMaxWholeFileBytes extra bytes takes it past the bound while its
    // records stay readable.
    dir_.Write("locale/LUDRAKEN.LNG", kLanguageFile + std::string(kMaxWholeFileBytes, '\''));
    EXPECT_EXIT(TranslateText("PENDENT"), ::testing::ExitedWithCode(1),
                "massa gran .*LUDRAKEN\\.LNG");
    dir_.Write("locale/LUDRAKEN.LNG", kLanguageFile);
    // Each death ran in a child process, so the same name with ordinary content translates
    // normally here.
    EXPECT_EQ(TranslateText("PENDENT"), "PENDIENTE");
}
