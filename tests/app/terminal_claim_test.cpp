// The terminal directory at start-up: created when missing, refused with a
// message that names it when it cannot be used, and held by one copy of the
// program at a time until that copy ends, however it ends.
#include "app/terminal_claim.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <optional>
#include <string>

#include "app/session_config.h"
#include "language_session_fixture.h"
#include "support/scratch_dir.h"

using test_support::ScratchDir;

namespace {

const std::string kDataDir = std::string(LUDRAKEN_SOURCE_DIR) + "/data/";

class TerminalClaimTest : public LanguageSessionTest {
  protected:
    void SetUp() override {
        LanguageSessionTest::SetUp();
        saved_temp_ = TempDir;
        saved_terminal_ = TerminalDir;
        if (const char* value = std::getenv("NUVTMP")) saved_nuvtmp_ = value;
        ::setenv("NUVTMP", "set", 1);
        RootDir = kDataDir;
        LanguageCode = "CAT";
        TerminalDir.clear();
    }
    void TearDown() override {
        ReleaseTerminalDirectory();
        TempDir = saved_temp_;
        TerminalDir = saved_terminal_;
        if (saved_nuvtmp_)
            ::setenv("NUVTMP", saved_nuvtmp_->c_str(), 1);
        else
            ::unsetenv("NUVTMP");
        LanguageSessionTest::TearDown();
    }

    // Holds the lock of the directory on a descriptor of its own, as
    // another copy of the program would; -1 when it could not.
    static int HoldLock(const std::string& dir) {
        const int fd = ::open((dir + kTerminalLockFile).c_str(), O_RDWR | O_CREAT, 0600);
        if (fd >= 0 && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
            ::close(fd);
            return -1;
        }
        return fd;
    }

    ScratchDir dir_;
    Text saved_temp_, saved_terminal_;
    std::optional<std::string> saved_nuvtmp_;
};

}  // namespace

TEST_F(TerminalClaimTest, MissingDirectoriesAreCreatedForTheUserAlone) {
    TempDir = dir_.Path() + "office\\TERM1\\";
    TerminalDir = dir_.Path() + "calc/TERM1/";
    Text refusal = "left over";
    ASSERT_TRUE(ClaimTerminalDirectory(refusal));
    EXPECT_EQ(refusal, "");
    for (const char* created : {"office", "office/TERM1", "calc/TERM1"}) {
        struct stat st {};
        ASSERT_EQ(::stat((dir_.Path() + created).c_str(), &st), 0) << created;
        EXPECT_TRUE(S_ISDIR(st.st_mode)) << created;
        EXPECT_EQ(st.st_mode & 0777, 0700u) << created;
    }
    EXPECT_TRUE(dir_.Exists(std::string("office/TERM1/") + kTerminalLockFile));
    // Claiming again keeps the lock this process holds.
    EXPECT_TRUE(ClaimTerminalDirectory(refusal));
}

TEST_F(TerminalClaimTest, SecondCopyIsRefusedInTheSessionLanguage) {
    TempDir = dir_.Path();
    const int other = HoldLock(dir_.Path());
    ASSERT_GE(other, 0);
    struct Case {
        const char* language;
        const char* nuvtmp;  // nullptr: unset, the directory came from Sessio.ini or TERM
        std::string term;
        Text expected;
    } const cases[] = {
        {"CAT", "set", "xterm",
         "Una altra c\x95pia del programa ja treballa al directori del terminal " + dir_.Path() +
             " (NUVTMP). Tanqueu-la o definiu NUVTMP amb un altre directori."},
        {"SPA", nullptr, "xterm",
         "Otra copia del programa ya trabaja en el directorio del terminal " + dir_.Path() +
             " (Sessio.ini [Terminal] Dir). Ci\x82rrela o defina NUVTMP con otro directorio."},
        {"SPA", nullptr, dir_.Path(),
         "Otra copia del programa ya trabaja en el directorio del terminal " + dir_.Path() +
             " (TERM). Ci\x82rrela o defina NUVTMP con otro directorio."},
    };
    std::optional<std::string> saved_term;
    if (const char* value = std::getenv("TERM")) saved_term = value;
    for (const Case& c : cases) {
        LanguageCode = c.language;
        ::setenv("TERM", c.term.c_str(), 1);
        if (c.nuvtmp)
            ::setenv("NUVTMP", c.nuvtmp, 1);
        else
            ::unsetenv("NUVTMP");
        Text refusal;
        EXPECT_FALSE(ClaimTerminalDirectory(refusal)) << c.language;
        EXPECT_EQ(refusal, c.expected);
    }
    if (saved_term)
        ::setenv("TERM", saved_term->c_str(), 1);
    else
        ::unsetenv("TERM");
    ::close(other);
    Text refusal;
    EXPECT_TRUE(ClaimTerminalDirectory(refusal)) << refusal;
}

// The lock goes with the process that held it, even one killed outright.
TEST_F(TerminalClaimTest, LockEndsWithAKilledHolder) {
    TempDir = dir_.Path();
    int ready[2];
    ASSERT_EQ(::pipe(ready), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        Text refusal;
        const char result = ClaimTerminalDirectory(refusal) ? 'y' : 'n';
        (void)!::write(ready[1], &result, 1);
        ::pause();
        ::_exit(0);
    }
    char result = 0;
    ASSERT_EQ(::read(ready[0], &result, 1), 1);
    ::close(ready[0]);
    ::close(ready[1]);
    EXPECT_EQ(result, 'y');
    Text refusal;
    EXPECT_FALSE(ClaimTerminalDirectory(refusal));
    ::kill(child, SIGKILL);
    ::waitpid(child, nullptr, 0);
    EXPECT_TRUE(ClaimTerminalDirectory(refusal)) << refusal;
}

TEST_F(TerminalClaimTest, DirectoryThatCannotBeUsedIsRefusedByName) {
    // A file stands where a directory on the way should be.
    dir_.Write("taken", "");
    TempDir = dir_.Path() + "taken/TERM1/";
    Text refusal;
    EXPECT_FALSE(ClaimTerminalDirectory(refusal));
    EXPECT_EQ(refusal, "No es pot crear el directori del terminal " + TempDir +
                           " (NUVTMP). Definiu NUVTMP amb un directori on pugueu escriure.");

    if (::geteuid() == 0) return;  // the superuser writes anywhere
    TempDir = dir_.MakeDir("read-only") + "/";
    ASSERT_EQ(::chmod(TempDir.c_str(), 0500), 0);
    EXPECT_FALSE(ClaimTerminalDirectory(refusal));
    EXPECT_EQ(refusal.rfind("No es pot escriure al directori del terminal " + TempDir, 0), 0u)
        << refusal;
    ::chmod(TempDir.c_str(), 0700);
}

// Another user who may write to a terminal directory could put a file of
// their choosing in the place of the program's own: such a directory (the
// temporary one or the calculator's) is refused before anything is written
// in it, unless its sticky bit keeps every file to its owner.
TEST_F(TerminalClaimTest, DirectoryOthersMayWriteToIsRefused) {
    struct Case {
        mode_t mode;
        bool refused;
    };
    const Case cases[] = {
        {0700, false}, {0755, false}, {0750, false},  {0775, true},   {0757, true},
        {0777, true},  {0770, true},  {01777, false}, {01770, false},
    };
    for (const Case& c : cases) {
        const ScratchDir scratch;
        const std::string dir = scratch.MakeDir("TERM1") + "/";
        ASSERT_EQ(::chmod(dir.c_str(), c.mode), 0);
        const Text problem = SharedDirectoryProblem(dir);
        EXPECT_EQ(!problem.empty(), c.refused) << std::oct << c.mode;
        for (const bool as_temp : {true, false}) {
            TempDir = as_temp ? dir : dir_.Path();
            TerminalDir = as_temp ? dir_.Path() : dir;
            Text refusal;
            EXPECT_EQ(ClaimTerminalDirectory(refusal), !c.refused) << std::oct << c.mode;
            EXPECT_EQ(refusal, problem);
            ReleaseTerminalDirectory();
        }
        if (c.refused) {
            EXPECT_EQ(problem,
                      "Altres usuaris poden escriure al directori del terminal (cal chmod go-w o "
                      "chmod +t): " +
                          dir)
                << std::oct << c.mode;
            EXPECT_FALSE(scratch.Exists(std::string("TERM1/") + kTerminalLockFile));
        }
    }
    // A directory that is not there is left to the files that need it.
    EXPECT_EQ(SharedDirectoryProblem("/nonexistent-ludraken-terminal/"), "");

    // In the session language.
    const ScratchDir scratch;
    TempDir = scratch.MakeDir("SHARED") + "/";
    TerminalDir = TempDir;
    ::chmod(TempDir.c_str(), 0777);
    LanguageCode = "SPA";
    Text refusal;
    EXPECT_FALSE(ClaimTerminalDirectory(refusal));
    EXPECT_EQ(refusal.rfind("Otros usuarios pueden escribir en el directorio del terminal", 0), 0u)
        << refusal;
}
