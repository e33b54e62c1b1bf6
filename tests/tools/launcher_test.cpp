// ludraken-terminal, the users' launcher, and the bash completion of
// ludraken-data. The launcher runs from a scratch bin/ beside the real
// ludraken-data and a stand-in ludraken that writes down the environment it
// was given and, when asked, waits until released.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <ctime>
#include <filesystem>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "tool_runner.h"

using namespace tool_test;
namespace fs = std::filesystem;

namespace {

// LUDRAKEN_BINARY_DIR from the environment when set and not empty, else the directory fixed at
// build time.
std::string BinaryDir() {
    const char* dir = std::getenv("LUDRAKEN_BINARY_DIR");
    return dir != nullptr && *dir != '\0' ? dir : LUDRAKEN_BINARY_DIR;
}

using Environment = std::map<std::string, std::string>;

// Starts program with arguments and only the environment given (PATH
// /usr/bin:/bin unless given), its output going to the files out and err;
// -1 on failure.
pid_t Start(const std::string& program, const std::vector<std::string>& arguments,
            const Environment& environment, const std::string& out, const std::string& err) {
    std::vector<std::string> texts{program};
    texts.insert(texts.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    // The pointers point into texts, which lives until the function returns, past the spawn.
    for (std::string& t : texts) argv.push_back(t.data());
    argv.push_back(nullptr);
    // Entries of environment are applied after the default PATH, so a given PATH replaces it.
    Environment all{{"PATH", "/usr/bin:/bin"}};
    for (const auto& [name, value] : environment) all[name] = value;
    std::vector<std::string> variables;
    for (const auto& [name, value] : all) variables.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (std::string& v : variables) envp.push_back(v.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // Standard input is /dev/null, so nothing the child does can wait on the test's own input.
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    posix_spawn_file_actions_addopen(&actions, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = -1;
    // posix_spawn reports failure by its return value, so pid is set back to -1 rather than
    // trusting what was stored.
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv.data(), envp.data()) != 0) {
        pid = -1;
    }
    posix_spawn_file_actions_destroy(&actions);
    return pid;
}

int Wait(pid_t pid) {
    int status = 0;
    // -1 for a failed start, a failed wait or a child ended by a signal, so a Start failure shows
    // as an unexpected status.
    if (pid < 0 || ::waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
}

// What the stand-in program saw.
struct Seen {
    std::string root, terminal, umask;
};

class LauncherTest : public ::testing::Test {
  protected:
    void SetUp() override {
        bin_ = dir_ / "bin";
        fs::create_directories(bin_);
        fs::copy_file(BinaryDir() + "/ludraken-terminal", bin_ + "/ludraken-terminal");
        fs::create_symlink(ToolPath(), bin_ + "/ludraken-data");
        WriteFile(
            bin_ + "/ludraken",
            "#!/bin/sh\n"
            "printf '%s\\n%s\\n%s\\n' \"$NUVROOT\" \"$NUVTMP\" \"$(umask)\" "
            ">\"$STUB_RECORD.part\"\n"
            "mv \"$STUB_RECORD.part\" \"$STUB_RECORD\"\n"
            "[ -z \"${STUB_HOLD:-}\" ] || while [ ! -e \"$STUB_HOLD\" ]; do sleep 0.02; done\n");
        // owner_all makes the script executable, for its owner only.
        fs::permissions(bin_ + "/ludraken", fs::perms::owner_all);
        // Each root gets a DADES directory; bin_, which has none, is the case refused as not an
        // installation.
        for (const char* root : {"office", "other"})
            fs::create_directories(dir_ / (std::string(root) + "/DADES"));
        config_ = dir_ / "ludraken.conf";
        // The commented root line comes first, so the launcher must skip comments to take office.
        WriteFile(config_, "# root = /nowhere\nroot = " + (dir_ / "office") + "\n");
    }

    // The environment of a user whose home is dir/<home>.
    Environment User(const std::string& home = "home") const {
        // Each run's record goes to seen unless a test names another file.
        return {{"HOME", dir_ / home}, {"STUB_RECORD", dir_ / "seen"}};
    }

    // Runs the launcher to its end; the stand-in's record in seen.
    RunResult Run(const std::vector<std::string>& arguments, const Environment& environment,
                  Seen& seen) {
        std::error_code ec;
        fs::remove(dir_ / "seen", ec);
        RunResult result;
        // Wait gives -1 when the launcher could not start or died by a signal, which no case
        // expects.
        result.exit_code = Wait(Start(bin_ + "/ludraken-terminal", WithConfig(arguments),
                                      environment, dir_ / "out", dir_ / "err"));
        result.out = ReadFile(dir_ / "out");
        result.err = ReadFile(dir_ / "err");
        seen = ReadSeen(dir_ / "seen");
        return result;
    }

    std::vector<std::string> WithConfig(std::vector<std::string> arguments) const {
        // --config leads, so each run reads the fixture's configuration file.
        arguments.insert(arguments.begin(), {"--config", config_});
        return arguments;
    }

    // Fields past the end of what was read stay empty.
    static Seen ReadSeen(const std::string& path) {
        Seen seen;
        std::istringstream in(ReadFile(path));
        std::getline(in, seen.root);
        std::getline(in, seen.terminal);
        std::getline(in, seen.umask);
        return seen;
    }

    static bool WaitForFile(const std::string& path) {
        // Up to 500 checks 20 ms apart, about ten seconds, before giving up.
        for (int i = 0; i < 500 && !fs::exists(path); ++i) {
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return fs::exists(path);
    }

    ScratchDir dir_;
    std::string bin_, config_;
};

TEST_F(LauncherTest, FindsTheInstallationRoot) {
    const std::string office = dir_ / "office/", other = dir_ / "other/";
    struct Case {
        const char* what;
        std::string config;  // "" keeps the fixture's (root = office)
        std::vector<std::string> arguments;
        Environment extra;
        std::string root;  // "" when refused
        const char* message;
    };
    const Case cases[] = {
        {"from the configuration file", "", {}, {}, office, ""},
        {"the option first", "", {"--root", dir_ / "other"}, {}, other, ""},
        {"a quoted value, blanks after it",
         "root=\"" + (dir_ / "other") + "\"  \n",
         {},
         {},
         other,
         ""},
        {"NUVROOT when nothing else names it", "# nothing\n", {}, {{"NUVROOT", other}}, other, ""},
        {"a relative root made absolute", "", {"--root", "other"}, {}, other, ""},
        {"no root anywhere", "# nothing\n", {}, {}, "", "no installation root"},
        {"not an installation", "", {"--root", dir_ / "bin"}, {}, "", "not an installation"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // An empty config keeps the fixture's file; the loop's last line writes it back after each
        // case.
        if (!c.config.empty()) WriteFile(config_, c.config);
        Environment environment = User();
        environment.insert(c.extra.begin(), c.extra.end());
        // Relative paths are taken from the launcher's working directory.
        std::vector<std::string> arguments = WithConfig(c.arguments);
        // The shell changes to dir_ and execs the launcher, passing the arguments through "$@";
        // the "sh" after the script becomes $0, so "--root other" resolves to dir_/other.
        const std::string script =
            "cd '" + dir_.path().string() + "' && exec '" + bin_ + "/ludraken-terminal' \"$@\"";
        arguments.insert(arguments.begin(), {"-c", script, "sh"});
        std::error_code ec;
        fs::remove(dir_ / "seen", ec);
        const int status =
            Wait(Start("/bin/sh", arguments, environment, dir_ / "out", dir_ / "err"));
        const Seen seen = ReadSeen(dir_ / "seen");
        if (c.root.empty()) {
            EXPECT_EQ(status, 1);
            EXPECT_NE(ReadFile(dir_ / "err").find(c.message), std::string::npos)
                << ReadFile(dir_ / "err");
            EXPECT_TRUE(seen.root.empty());
        } else {
            EXPECT_EQ(status, 0) << ReadFile(dir_ / "err");
            EXPECT_EQ(seen.root, c.root);
            // Every accepted run starts the program with umask 0002.
            EXPECT_EQ(seen.umask, "0002");
        }
        WriteFile(config_, "root = " + (dir_ / "office") + "\n");
    }
}

TEST_F(LauncherTest, EverySessionHasATerminalOfItsOwn) {
    // Terminals are numbered directories under the user's state base, each path ending in a slash
    // as NUVTMP gives it.
    const std::string base = dir_ / "home/.local/state/ludraken/";
    // A first session holds TERM1 while it runs ...
    Environment holding = User();
    holding["STUB_RECORD"] = dir_ / "first";
    holding["STUB_HOLD"] = dir_ / "release";
    const pid_t first =
        Start(bin_ + "/ludraken-terminal", WithConfig({}), holding, dir_ / "out1", dir_ / "err1");
    // Wait until the first session has written its record, so it holds TERM1 before the others
    // start.
    ASSERT_TRUE(WaitForFile(dir_ / "first")) << ReadFile(dir_ / "err1");
    EXPECT_EQ(ReadSeen(dir_ / "first").terminal, base + "TERM1/");

    // ... so a second one of the same user gets TERM2, another user a
    // directory under their own home, and a terminal named by the option
    // is refused while the first holds it.
    Seen seen;
    EXPECT_EQ(Run({}, User(), seen).exit_code, 0);
    EXPECT_EQ(seen.terminal, base + "TERM2/");
    // Another home gives a fresh base, so its first session is TERM1 again though TERM1 of the
    // first home is held.
    EXPECT_EQ(Run({}, User("elsewhere"), seen).exit_code, 0);
    EXPECT_EQ(seen.terminal, (dir_ / "elsewhere/.local/state/ludraken/TERM1/"));
    Environment state = User();
    // XDG_STATE_HOME replaces .local/state under the home as the base of the terminals.
    state["XDG_STATE_HOME"] = dir_ / "state";
    EXPECT_EQ(Run({}, state, seen).exit_code, 0);
    EXPECT_EQ(seen.terminal, (dir_ / "state/ludraken/TERM1/"));
    // Even when named outright, a terminal a running session holds is refused.
    const RunResult taken = Run({"--terminal", base + "TERM1"}, User(), seen);
    EXPECT_EQ(taken.exit_code, 1);
    EXPECT_NE(taken.err.find("in use"), std::string::npos) << taken.err;

    // Once it has ended, the next session takes TERM1 again.
    WriteFile(dir_ / "release", "");
    EXPECT_EQ(Wait(first), 0);
    EXPECT_EQ(Run({}, User(), seen).exit_code, 0);
    EXPECT_EQ(seen.terminal, base + "TERM1/");
    // A terminal outside the state base, named by the option, is used as given.
    EXPECT_EQ(Run({"--terminal", dir_ / "mine"}, User(), seen).exit_code, 0);
    EXPECT_EQ(seen.terminal, (dir_ / "mine/"));
    // Only the user reaches the directories.
    EXPECT_EQ(fs::status(base).permissions() & (fs::perms::group_all | fs::perms::others_all),
              fs::perms::none);
}

TEST_F(LauncherTest, WritesTheSettingsOnceInTheLanguageAskedFor) {
    const std::string terminal = dir_ / "home/.local/state/ludraken/TERM1/";
    // The three letters after Idioma= in the terminal's VeskTerm.ini, or empty when the key is
    // absent.
    auto language = [&] {
        const std::string ini = ReadFile(terminal + "VeskTerm.ini");
        const std::size_t at = ini.find("Idioma=");
        return at == std::string::npos ? std::string() : ini.substr(at + 7, 3);
    };
    struct Case {
        const char* what;
        std::vector<std::string> arguments;
        std::string config_language;  // language = ... in the configuration file
        std::string locale;           // LANG
        const char* expected;
    };
    // The cases run in order on one terminal: the first run writes SPA from LANG, the second keeps
    // it despite the other language in the file and locale, and the third's option rewrites it to
    // GLG.
    const Case cases[] = {
        {"the locale on a first run", {}, "", "es_ES.UTF-8", "SPA"},
        {"kept on later runs", {}, "OCI", "gl_ES.UTF-8", "SPA"},
        {"the option rewrites them", {"--language", "glg"}, "", "", "GLG"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFile(config_,
                  "root = " + (dir_ / "office") + "\nlanguage = " + c.config_language + "\n");
        Environment environment = User();
        // An empty locale leaves LANG unset.
        if (!c.locale.empty()) environment["LANG"] = c.locale;
        Seen seen;
        const RunResult run = Run(c.arguments, environment, seen);
        ASSERT_EQ(run.exit_code, 0) << run.err;
        EXPECT_EQ(language(), c.expected);
    }
    // A fresh terminal takes the configuration file's language over the
    // locale; a language the program lacks is refused.
    WriteFile(config_, "root = " + (dir_ / "office") + "\nlanguage = oci\n");
    Environment spanish = User();
    spanish["LANG"] = "es_ES.UTF-8";
    Seen seen;
    // The configured oci comes out as OCI.
    ASSERT_EQ(Run({"--terminal", dir_ / "fresh"}, spanish, seen).exit_code, 0);
    EXPECT_NE(ReadFile(dir_ / "fresh/VeskTerm.ini").find("Idioma=OCI"), std::string::npos);
    EXPECT_EQ(Run({"--language", "FRA"}, User(), seen).exit_code, 1);

    // No working date is written, so the program takes today's every day; a
    // later run keeps what the user changed.
    std::string ini = ReadFile(terminal + "VeskTerm.ini");
    EXPECT_EQ(ini.find("Data="), std::string::npos) << ini;
    // Stands for a user's change between runs; the next run must keep it.
    ini.replace(ini.find("Seleccio=1"), 10, "Seleccio=2");
    WriteFile(terminal + "VeskTerm.ini", ini);
    ASSERT_EQ(Run({}, User(), seen).exit_code, 0);
    ini = ReadFile(terminal + "VeskTerm.ini");
    // Lines of the settings end in CR LF.
    EXPECT_NE(ini.find("Seleccio=2\r\n"), std::string::npos) << ini;
    EXPECT_EQ(ini.find("Data="), std::string::npos) << ini;
    // The language set by the option in the last case still holds.
    EXPECT_EQ(language(), "GLG");
}

// demo makes an installation with data, so the estate codes completed below exist.
TEST(BashCompletion, CompletesCommandsTablesOptionsAndEstates) {
    ScratchDir dir;
    ASSERT_EQ(RunTool({"demo", dir / "office"}).exit_code, 0);
    const std::string completion =
        std::string(LUDRAKEN_SOURCE_DIR) + "/packaging/bash-completion/ludraken-data";
    struct Case {
        std::string line;  // the words typed, the last one being completed
        std::string replies;
    };
    const std::string office = dir / "office";
    const Case cases[] = {
        {"ludraken-data ", "init demo terminal import export stat report migrate --help"},
        {"ludraken-data migrate " + office + " ", "--replace"},
        {"ludraken-data re", "report"},
        {"ludraken-data export " + office + " e", "estates"},
        {"ludraken-data import " + office + " ", "owners estates units receipts"},
        {"ludraken-data report " + office + " 31", "31 310 311 312 313 314 315 316 317 318 319"},
        {"ludraken-data report " + office + " 1 --", "--states --format --language"},
        {"ludraken-data report " + office + " 1 --format ", "text csv"},
        {"ludraken-data demo " + office + " --language s", "SPA"},
        {"ludraken-data terminal " + office + " ", "CAT SPA GLG OCI --date"},
        {"ludraken-data import " + office + " receipts r.csv --", "--mode"},
        {"ludraken-data import " + office + " receipts r.csv --mode m", "merge"},
        {"ludraken-data stat ", ""},  // a path: bash's own completion
    };
    for (const Case& c : cases) {
        // Reproduces what bash sets for a completion: the line split into COMP_WORDS, an empty
        // last word when the line ends in a space, COMP_CWORD on the last word, then
        // _ludraken_data and COMPREPLY printed joined by spaces.
        const std::string script = "source '" + completion +
                                   "'; read -ra COMP_WORDS <<<\"$1\"; "
                                   "[[ $1 == *' ' ]] && COMP_WORDS+=(''); "
                                   "COMP_CWORD=$((${#COMP_WORDS[@]} - 1)); "
                                   "_ludraken_data; echo \"${COMPREPLY[*]}\"";
        const pid_t pid =
            Start("/bin/bash", {"-c", script, "bash", c.line},
                  {{"PATH", fs::path(ToolPath()).parent_path().string() + ":/usr/bin:/bin"}},
                  dir / "out", dir / "err");
        EXPECT_EQ(Wait(pid), 0) << c.line << ReadFile(dir / "err");
        // An empty COMPREPLY, as for stat's path, prints just the newline.
        EXPECT_EQ(ReadFile(dir / "out"), c.replies + "\n") << c.line;
    }
}

}  // namespace
