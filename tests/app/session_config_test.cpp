/*
 * Tests LoadSessionConfig, which fills session globals from the environment and from INI files:
 * Sessio.ini in the current directory or the temporary directory, VeskTerm.ini in the terminal or
 * temporary directory, and Vesk.ini under the root. It also tests SelectCurrency, which moves
 * between the general and alternate currency. The fixture clears every variable the suite uses and
 * runs each test in its own scratch directory. Since each call reloads everything, a case can
 * rewrite a file and call LoadSessionConfig again within one test.
 */
#include "app/session_config.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "app/packed_digits.h"
#include "support/scratch_dir.h"

using test_support::ScratchDir;

namespace {

// SetUp saves these variables in this order, and TearDown restores them by the same index.
const char* const kVariables[] = {"NUVROOT", "NUVEXE",          "NUVTMP",
                                  "TERM",    "HTTP_USER_AGENT", "HTTP_ACCEPT",
                                  "WINDIR",  "SYSTEMROOT",      "LUDRAKEN_DATABASE"};

// Runs each test in a scratch directory (the session file is looked up in the
// current one when NUVTMP is unset) with the suite's variables cleared, and
// puts the environment and the current directory back afterwards.
class SessionConfigTest : public ::testing::Test {
  protected:
    void SetUp() override {
        for (const char* name : kVariables) {
            const char* value = std::getenv(name);
            saved_.push_back(value ? std::optional<std::string>(value) : std::nullopt);
            ::unsetenv(name);
        }
        // ASSERT_NE ends SetUp if the current directory's path does not fit in the buffer.
        char buffer[4096];
        ASSERT_NE(::getcwd(buffer, sizeof buffer), nullptr);
        saved_cwd_ = buffer;
        // Sessio.ini is looked for in the current directory when NUVTMP is unset, so tests write
        // it at the top of dir_.
        ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
    }
    void TearDown() override {
        for (std::size_t i = 0; i < std::size(kVariables); ++i) {
            if (saved_[i])
                ::setenv(kVariables[i], saved_[i]->c_str(), 1);
            else
                ::unsetenv(kVariables[i]);
        }
        // The directory is put back before dir_'s destructor removes the scratch directory, which
        // runs after TearDown.
        EXPECT_EQ(::chdir(saved_cwd_.c_str()), 0);
    }
    void Set(const char* name, const std::string& value) { ::setenv(name, value.c_str(), 1); }

    ScratchDir dir_;
    std::vector<std::optional<std::string>> saved_;
    std::string saved_cwd_;
};

}  // namespace

// A backslash is added unless the value already ends in a separator or is a bare drive such as
// "C:", so "/srv/t" becomes "/srv/t\".
TEST_F(SessionConfigTest, TemporaryDirectoryIsNormalised) {
    struct Case {
        const char* nuvtmp;
        const char* expected;
    } const cases[] = {
        {"C:\\T", "C:\\T\\"},   {"C:", "C:"},           {"C:\\T\\", "C:\\T\\"},
        {"/srv/t/", "/srv/t/"}, {"/srv/t", "/srv/t\\"},
    };
    for (const Case& c : cases) {
        Set("NUVTMP", c.nuvtmp);
        LoadSessionConfig();
        EXPECT_EQ(TempDir, c.expected) << c.nuvtmp;
    }
}

TEST_F(SessionConfigTest, SessionFileInTheCurrentDirectoryNamesTheTerminal) {
    const std::string terminal = dir_.MakeDir("TERM1");
    dir_.Write(
        "Sessio.ini",
        "[Menu]\r\nTitol=Rebuts\r\nNomMenu=CONSULTA\r\nMenu=3\r\nChnMenu=C1\r\nOperador=JOAN\r\n"
        "NuvTipOper=2.6\r\n[Terminal]\r\nDir=" +
            terminal + "\r\n");
    dir_.Write("TERM1/VeskTerm.ini",
               "[Sistema]\r\nIdioma=SPA\r\nData=20240315\r\nSortida=LPT1\r\n");
    Set("NUVROOT", dir_.Path());
    Set("NUVEXE", "/opt/nuv/bin/");

    LoadSessionConfig();
    EXPECT_EQ(RootDir, dir_.Path());
    EXPECT_EQ(ExeDir, "/opt/nuv/bin/");
    // The title is stored with one blank on each side.
    EXPECT_EQ(MenuTitle, " Rebuts ");
    EXPECT_EQ(MenuName, "CONSULTA");
    EXPECT_EQ(MenuEntry, "3");
    EXPECT_EQ(MenuChain, "C1");
    EXPECT_EQ(Operator, "JOAN");
    // NuvTipOper=2.6 gives 3, whereas the numeric test turns 2.5 into 2.
    EXPECT_EQ(OperatorType, 3);
    EXPECT_EQ(TerminalDir, terminal + "\\");
    // With NUVTMP unset, the temporary directory is the terminal directory, which is also where
    // VeskTerm.ini was read.
    EXPECT_EQ(TempDir, TerminalDir);
    // The terminal file came from the terminal directory.
    EXPECT_EQ(LanguageCode, "SPA");
    EXPECT_EQ(WorkDate, PackDigits("20240315"));
    // Eight digits pack into four bytes.
    EXPECT_EQ(WorkDate.size(), 4u);
    EXPECT_EQ(OutputSetting, "LPT1");
}

// TERM is taken as the terminal directory only when it names an existing directory. Ordinary
// terminal names such as "xterm-256color" leave both directories empty.
TEST_F(SessionConfigTest, TermIsUsedOnlyWhenItNamesADirectory) {
    const std::string terminal = dir_.MakeDir("term2");
    struct Case {
        std::string term;
        std::string expected;
    } const cases[] = {
        {terminal, terminal + "\\"},
        {terminal + "/", terminal + "/"},
        {"xterm-256color", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        Set("TERM", c.term);
        LoadSessionConfig();
        EXPECT_EQ(TerminalDir, c.expected) << c.term;
        EXPECT_EQ(TempDir, c.expected) << c.term;
    }
    // A terminal directory named by the session file wins over TERM.
    Set("TERM", terminal);
    // The session file's D:\TERM1 does not exist here, yet it is taken in place of TERM, so only
    // TERM is checked against the disk.
    dir_.Write("Sessio.ini", "[Terminal]\r\nDir=D:\\TERM1\r\n");
    LoadSessionConfig();
    EXPECT_EQ(TerminalDir, "D:\\TERM1\\");
}

// Values are read as numbers and clamped to the int16_t range, so 99999999 gives 32767 and -1e30
// gives -32768. Text that is not a number, an empty value or a missing key gives 0, and the title
// with nothing set is two blanks.
TEST_F(SessionConfigTest, NumericSessionValues) {
    struct Case {
        const char* line;
        std::int16_t expected;
    } const cases[] = {
        {"NuvTipOper=7", 7},
        {"NuvTipOper=2.5", 2},
        {"NuvTipOper= -3", -3},
        {"NuvTipOper=abc", 0},
        {"NuvTipOper=", 0},
        {"Other=1", 0},
        {"NuvTipOper=99999999", 32767},
        {"NuvTipOper=-1e30", -32768},
    };
    for (const Case& c : cases) {
        dir_.Write("Sessio.ini", std::string("[Menu]\r\n") + c.line + "\r\n");
        LoadSessionConfig();
        EXPECT_EQ(OperatorType, c.expected) << c.line;
        EXPECT_EQ(MenuTitle, "  ") << c.line;
    }
}

// The text under Col followed by the selected number gives two-digit pairs in the order fg then bg
// for each scheme from 0 to 4. A missing pair gives 0. In "xx07 7 9.6-1aa" the pairs "xx", "07", "
// 7", " 9", ".6", "-1" and "aa" give 0, 7, 7, 9, 1 (0.6 rounded), -1 and 0.
TEST_F(SessionConfigTest, ColourSelection) {
    using Table = std::vector<std::int16_t>;  // fg, bg of schemes 0..4
    // These are the colours kept when the selected Col key is missing, even if Col0 is present.
    const Table defaults = {15, 0, 7, 0, 0, 7, 0, 7, 0, 7};
    struct Case {
        const char* name;
        std::string pantalla;
        Table expected;
    } const cases[] = {
        {"no selection, no Col0", "", defaults},
        {"selection 0", "Col0=01020304050607080910\r\n", {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"selection rounded",
         "Seleccio=2.6\r\nCol3=01020304050607080910\r\nCol2=14141414141414141414\r\n",
         {1, 2, 3, 4, 5, 6, 7, 8, 9, 10}},
        {"negative selection",
         "Seleccio=-1\r\nCol-1=00150015001500150015\r\n",
         {0, 15, 0, 15, 0, 15, 0, 15, 0, 15}},
        {"selected key missing", "Seleccio=5\r\nCol0=01020304050607080910\r\n", defaults},
        {"short text", "Col0=1412\r\n", {14, 12, 0, 0, 0, 0, 0, 0, 0, 0}},
        {"odd length", "Col0=14121\r\n", {14, 12, 1, 0, 0, 0, 0, 0, 0, 0}},
        {"non-numeric pieces", "Col0=xx07 7 9.6-1aa\r\n", {0, 7, 7, 9, 1, -1, 0, 0, 0, 0}},
        {"huge selection",
         "Seleccio=1e9\r\nCol32767=01010101010101010101\r\n",
         {1, 1, 1, 1, 1, 1, 1, 1, 1, 1}},
    };
    // VeskTerm.ini is read from the temporary directory, so pointing NUVTMP at dir_ lets the cases
    // rewrite it there.
    Set("NUVTMP", dir_.Path());
    for (const Case& c : cases) {
        dir_.Write("VeskTerm.ini", "[Pantalla]\r\n" + c.pantalla);
        LoadSessionConfig();
        Table got;
        for (int scheme = 0; scheme < 5; ++scheme) {
            // Reading each scheme's fg then bg makes got match the order of the expected tables.
            got.push_back(ColourTable[0][scheme]);
            got.push_back(ColourTable[1][scheme]);
        }
        EXPECT_EQ(got, c.expected) << c.name;
    }
}

// An Idioma in VeskTerm.ini that is empty, blank or missing falls back to Vesk.ini. The code is
// cut to three characters, so SPANISH gives SPA, or padded with blanks to three, so G gives "G  ".
// With neither file giving a code, the result is three blanks.
TEST_F(SessionConfigTest, LanguageFallsBackToTheGlobalFile) {
    struct Case {
        const char* terminal;  // VeskTerm.ini [Sistema] Idioma line, or nullptr for no line
        const char* global;    // Vesk.ini [Usuari] Idioma line
        const char* expected;
    } const cases[] = {
        {"Idioma=SPA", "Idioma=GLG", "SPA"},
        {"Idioma=", "Idioma=GLG", "GLG"},
        {"Idioma=   ", "Idioma=OCI", "OCI"},
        {nullptr, "Idioma=GLG", "GLG"},
        {nullptr, "", "   "},
        {"Idioma=SPANISH", "", "SPA"},
        {"Idioma=G", "", "G  "},
        {nullptr, "Idioma=C", "C  "},
    };
    dir_.MakeDir("tmp");
    dir_.MakeDir("root");
    Set("NUVTMP", dir_.Path() + "tmp");
    // NUVTMP is given without its final separator while NUVROOT keeps one, so both spellings have
    // to lead to their files.
    Set("NUVROOT", dir_.Path() + "root/");
    for (const Case& c : cases) {
        dir_.Write("tmp/VeskTerm.ini",
                   std::string("[Sistema]\r\n") + (c.terminal ? c.terminal : "") + "\r\n");
        dir_.Write("root/Vesk.ini", std::string("[Usuari]\r\n") + c.global + "\r\n");
        LoadSessionConfig();
        EXPECT_EQ(LanguageCode, c.expected)
            << (c.terminal ? c.terminal : "(none)") << " / " << c.global;
    }
}

// NUVROOT without its final separator ("/srv/office") gets one, like
// NUVTMP, so that the root's files are found under it.
TEST_F(SessionConfigTest, RootDirectoryIsNormalised) {
    struct Case {
        std::string nuvroot;
        std::string expected;
    } const cases[] = {
        {dir_.Path(), dir_.Path()},
        {dir_.Path().substr(0, dir_.Path().size() - 1),
         dir_.Path().substr(0, dir_.Path().size() - 1) + "\\"},
        {"C:", "C:"},
        {"C:\\NUV\\", "C:\\NUV\\"},
        {"", ""},
    };
    // Vesk.ini sits at dir_'s top level, so it is found only through a root that names dir_.
    dir_.Write("Vesk.ini", "[Usuari]\r\nIdioma=OCI\r\n");
    for (const Case& c : cases) {
        Set("NUVROOT", c.nuvroot);
        LoadSessionConfig();
        EXPECT_EQ(RootDir, c.expected) << c.nuvroot;
    }
    // The global file is found under the root given without its separator.
    Set("NUVROOT", cases[1].nuvroot);
    LoadSessionConfig();
    EXPECT_EQ(LanguageCode, "OCI");
}

// An HTTP_USER_AGENT or HTTP_ACCEPT value gives CGI even when WINDIR is set. Otherwise WINDIR or
// SYSTEMROOT gives WIN, and nothing gives DOS. Each variable is set, so an empty value counts as
// unset.
TEST_F(SessionConfigTest, RunEnvironmentTestsTheVariablesInOrder) {
    struct Case {
        const char* user_agent;
        const char* accept;
        const char* windir;
        const char* systemroot;
        const char* expected;
    } const cases[] = {
        {"", "", "", "", "DOS"},
        {"Mozilla", "", "", "", "CGI"},
        {"", "text/html", "C:\\W", "", "CGI"},
        {"", "", "C:\\WINDOWS", "", "WIN"},
        {"", "", "", "C:\\WINNT", "WIN"},
    };
    for (const Case& c : cases) {
        Set("HTTP_USER_AGENT", c.user_agent);
        Set("HTTP_ACCEPT", c.accept);
        Set("WINDIR", c.windir);
        Set("SYSTEMROOT", c.systemroot);
        LoadSessionConfig();
        EXPECT_EQ(RunEnvironment, c.expected);
    }
}

TEST_F(SessionConfigTest, NothingConfiguredGivesEmptyValues) {
    // Selecting P before loading shows that a load resets the currencies to general E, with no
    // alternate and E current.
    SelectCurrency("x,P");
    LoadSessionConfig();
    EXPECT_EQ(RootDir, "");
    EXPECT_EQ(TempDir, "");
    EXPECT_EQ(TerminalDir, "");
    EXPECT_EQ(MenuTitle, "  ");
    EXPECT_EQ(WorkDate, "");
    EXPECT_EQ(LanguageCode, "   ");
    EXPECT_EQ(CurrencyGeneral, "E");
    EXPECT_EQ(CurrencyAlternate, "");
    EXPECT_EQ(CurrencyCurrent, "E");
}

TEST_F(SessionConfigTest, CurrencySelectionSequences) {
    struct Case {
        std::vector<Text> requests;
        const char* general;
        const char* alternate;
        const char* current;
    } const cases[] = {
        {{"a,E", "p"}, "E", "", "E"},      {{"X,P", "p"}, "E", "P", "P"},
        {{"X,P", "p", ""}, "E", "P", "E"}, {{"X,P", "P", "q"}, "E", "P", "E"},
        {{"a,P", "A,"}, "E", "", "E"},     {{"a,P", "a,"}, "P", "", "P"},
        {{"a,P", "x,"}, "P", "P", "P"},    {{"A, p "}, "P", "", "P"},
        {{"x, d", "a,P"}, "P", "D", "P"},  {{"x,D", "p", "a,P"}, "P", "D", "P"},
        {{"a,P", "p"}, "P", "", "P"},
    };
    for (const Case& c : cases) {
        // Each case starts from a fresh load, so only its own requests decide the final triple.
        // For example, {"X,P", "p"} leaves P current, and an extra empty request puts E back.
        LoadSessionConfig();
        std::string steps;
        for (const Text& request : c.requests) {
            SelectCurrency(request);
            steps += "[" + request + "]";
        }
        EXPECT_EQ(CurrencyGeneral, c.general) << steps;
        EXPECT_EQ(CurrencyAlternate, c.alternate) << steps;
        EXPECT_EQ(CurrencyCurrent, c.current) << steps;
    }
}

// Where the data lives: Vesk.ini's [Dades] section, the environment first.
TEST_F(SessionConfigTest, DataServerComesFromVeskIniOrTheEnvironment) {
    struct Case {
        const char* what;
        const char* dades;        // the [Dades] section's lines, or nullptr
        const char* environment;  // LUDRAKEN_DATABASE, or nullptr
        const char* server;
        const char* schema;
    } const cases[] = {
        {"no section: the data files", nullptr, nullptr, "", ""},
        {"the installation's server", "Servidor=host=db.office dbname=ludraken\r\nEsquema=finques",
         nullptr, "host=db.office dbname=ludraken", "finques"},
        {"the environment wins", "Servidor=host=db.office", "postgresql:///proves",
         "postgresql:///proves", ""},
        {"an empty variable does not", "Servidor=host=db.office", "", "host=db.office", ""},
        {"a server for one run", nullptr, "host=/run/postgresql", "host=/run/postgresql", ""},
    };
    for (const Case& c : cases) {
        std::string ini = "[Usuari]\r\nIdioma=CAT\r\n";
        if (c.dades) ini += std::string("[Dades]\r\n") + c.dades + "\r\n";
        dir_.Write("Vesk.ini", ini);
        Set("NUVROOT", dir_.Path());
        // The variable is removed explicitly because an earlier case in the loop may have set it.
        if (c.environment) {
            Set("LUDRAKEN_DATABASE", c.environment);
        } else {
            ::unsetenv("LUDRAKEN_DATABASE");
        }
        LoadSessionConfig();
        EXPECT_EQ(DataServer, c.server) << c.what;
        EXPECT_EQ(DataSchema, c.schema) << c.what;
    }
}
