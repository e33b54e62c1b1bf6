// The real program's start as an installer and an operator meet it: its
// command line, the terminal directory it creates and keeps for itself,
// a terminal smaller than 80 x 25, and what it asks of the terminal (cursor
// shapes, Esc-prefixed Alt keys) and gives back at the end.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>

#include "data/record_layouts.h"
#include "e2e/golden_screen.h"
#include "recman/lock_holder_process.h"
#include "support/scratch_dir.h"
#include "support/tmux_driver.h"

namespace fs = std::filesystem;

namespace {

const std::string kBinaryDir = LUDRAKEN_BINARY_DIR;
const std::string kProgram = kBinaryDir + "/ludraken";

struct CommandRun {
    int status = -1;
    std::string out;
};

// Runs the shell command and keeps its standard output and exit status.
CommandRun RunCommand(const std::string& command) {
    CommandRun run;
    if (std::FILE* pipe = ::popen(command.c_str(), "r")) {
        char buffer[4096];
        std::size_t count;
        while ((count = std::fread(buffer, 1, sizeof buffer, pipe)) > 0)
            run.out.append(buffer, count);
        const int status = ::pclose(pipe);
        run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    return run;
}

// --help and --version answer on standard output without a terminal (the
// input here is not one); anything else is a usage error on standard error.
TEST(CommandLine, HelpAndVersionAnswerAndOtherArgumentsAreRefused) {
    struct Case {
        const char* arguments;
        const char* stream;  // "out" or "err": which one is shown
        int status;
        const char* shows;
    } const cases[] = {
        {"--help", "out", 0, "usage: ludraken [--help | --version]"},
        {"--help", "out", 0, "NUVTMP"},
        {"--version", "out", 0, "ludraken 1.0.0\n"},
        {"--verbose", "err", 2, "unexpected argument '--verbose'"},
        {"--verbose", "err", 2, "usage: ludraken"},
        {"--help extra", "err", 2, "unexpected argument '--help'"},
    };
    for (const Case& c : cases) {
        const std::string command = ShellQuote(kProgram) + " " + c.arguments + " </dev/null";
        const bool on_out = std::string(c.stream) == "out";
        const CommandRun shown =
            RunCommand(command + (on_out ? " 2>/dev/null" : " 2>&1 >/dev/null"));
        const CommandRun other =
            RunCommand(command + (on_out ? " 2>&1 >/dev/null" : " 2>/dev/null"));
        EXPECT_EQ(shown.status, c.status) << c.arguments;
        EXPECT_NE(shown.out.find(c.shows), std::string::npos) << c.arguments << ":\n" << shown.out;
        EXPECT_EQ(other.out, "") << c.arguments << " on the other stream";
    }
}

class StartUpEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
        directory_ = scratch_.path();
        root_ = (directory_ / "office").string();
        ASSERT_EQ(std::system((ShellQuote(kBinaryDir + "/ludraken-data") + " init " +
                               ShellQuote(root_) + " >/dev/null")
                                  .c_str()),
                  0);
    }
    // The shell command that runs the program on the installation, the root
    // named without its final separator, and shows its exit status.
    std::string ProgramCommand(const std::string& terminal_dir) const {
        return "NUVROOT=" + ShellQuote(root_) + " NUVTMP=" + ShellQuote(terminal_dir) + " " +
               ShellQuote(kProgram) + "; echo EXIT-STATUS-$?; exec sleep 60";
    }

    std::string ReadOutput(const fs::path& path) const {
        std::ifstream in(path, std::ios::binary);
        std::ostringstream bytes;
        bytes << in.rdbuf();
        return bytes.str();
    }

    test_support::ScratchDir scratch_{"ludraken-startup-"};
    fs::path directory_;
    std::string root_;
};

// A terminal directory that does not exist is created before the form is
// shown; a second copy started on it refuses before taking the screen, and
// the first copy goes on undisturbed.
TEST_F(StartUpEndToEnd, MissingTerminalDirectoryIsCreatedAndHeldByOneCopy) {
    const std::string terminal = (directory_ / "new" / "TERM1").string() + "/";
    TmuxSession first;
    ASSERT_TRUE(first.Start(ProgramCommand(terminal)));
    ASSERT_TRUE(first.WaitFor("Codi de finca:")) << first.Capture();
    struct stat st {};
    ASSERT_EQ(::stat(terminal.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);

    TmuxSession second;
    ASSERT_TRUE(second.Start(ProgramCommand(terminal)));
    ASSERT_TRUE(second.WaitFor("EXIT-STATUS-")) << second.Capture();
    const std::string refused = second.Capture();
    EXPECT_NE(refused.find("ludraken: Una altra c\u00F2pia del programa ja treballa al "
                           "directori del terminal"),
              std::string::npos)
        << refused;
    EXPECT_NE(refused.find("EXIT-STATUS-1"), std::string::npos) << refused;
    EXPECT_FALSE(second.Cursor().alternate_screen);

    // The first copy still answers; once it has ended, a copy starts again.
    first.SendText("7");
    EXPECT_TRUE(first.WaitFor("Codi de finca: 7")) << first.Capture();
    first.SendKeys("Escape");
    ASSERT_TRUE(first.WaitFor("EXIT-STATUS-0")) << first.Capture();
    TmuxSession third;
    ASSERT_TRUE(third.Start(ProgramCommand(terminal)));
    EXPECT_TRUE(third.WaitFor("Codi de finca:")) << third.Capture();
    third.SendKeys("Escape");
    EXPECT_TRUE(third.WaitFor("EXIT-STATUS-0")) << third.Capture();
}

// The form is on the screen before the data files open: a receipts file
// another program holds for itself is waited for under the form, with the
// box saying why, and once it is let go the form runs as usual.
TEST_F(StartUpEndToEnd, FormIsShownWhileADataFileHeldElsewhereIsAwaited) {
    ::setenv("RECMAN_HOLDER_OWNER", layout::kDataOwner, 1);
    recman_test::Holder holder =
        recman_test::Spawn((fs::path(root_) / "DADES" / "CobramV.dat").string(), "exclusive");
    ASSERT_EQ(holder.status, 0);
    TmuxSession session;
    ASSERT_TRUE(session.Start(ProgramCommand((directory_ / "TERM1").string() + "/")));
    ASSERT_TRUE(session.WaitFor("EN \u00DAS EXCLUSIU")) << session.Capture();
    const std::string waiting = session.Capture();
    EXPECT_NE(waiting.find("Codi de finca:"), std::string::npos) << waiting;
    EXPECT_NE(waiting.find("DADES\\CobramV"), std::string::npos) << waiting;

    recman_test::Finish(holder);
    // The next try, at most 3 s later, opens the file and takes the box away.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(6);
    while (session.Capture().find("EXCLUSIU") != std::string::npos &&
           std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    const std::string running = session.Capture();
    EXPECT_EQ(running.find("EXCLUSIU"), std::string::npos) << running;
    session.SendText("7");
    EXPECT_TRUE(session.WaitFor("Codi de finca: 7")) << session.Capture();
    session.SendKeys("Escape");
    EXPECT_TRUE(session.WaitFor("EXIT-STATUS-0")) << session.Capture();
}

// A terminal directory that cannot be made: refused by name before the
// screen is taken.
TEST_F(StartUpEndToEnd, TerminalDirectoryThatCannotBeMadeIsRefused) {
    std::ofstream(directory_ / "file") << "not a directory";
    const std::string terminal = (directory_ / "file" / "TERM1").string() + "/";
    TmuxSession session;
    ASSERT_TRUE(session.Start(ProgramCommand(terminal)));
    ASSERT_TRUE(session.WaitFor("EXIT-STATUS-")) << session.Capture();
    const std::string screen = session.Capture();
    EXPECT_NE(screen.find("EXIT-STATUS-1"), std::string::npos) << screen;
    // The message is wider than the pane: joined again before the search.
    std::string joined = screen;
    std::erase(joined, '\n');
    EXPECT_NE(joined.find("ludraken: No es pot crear el directori del terminal " + terminal +
                          " (NUVTMP). Definiu NUVTMP amb un directori on pugueu escriure."),
              std::string::npos)
        << screen;
}

// On a terminal of 80 x 24 the program asks the terminal to grow, shows the
// notice in the session's language meanwhile, and shows the form once the
// terminal has 25 rows. Then what it sent: Esc-prefixed Meta and Alt asked
// for, the cursor a block in overwrite mode and a bar in insert mode, and
// everything given back at the end.
TEST_F(StartUpEndToEnd, SmallTerminalNoticeThenCursorShapesAndModesGivenBack) {
    const std::string terminal = (directory_ / "TERM-SPA").string();
    ASSERT_EQ(std::system((ShellQuote(kBinaryDir + "/ludraken-data") + " terminal " +
                           ShellQuote(terminal) + " SPA >/dev/null")
                              .c_str()),
              0);
    const fs::path output = directory_ / "terminal-output";
    TmuxSession session;
    ASSERT_TRUE(session.Start("read go; " + ProgramCommand(terminal + "/")));
    session.RecordOutput(output.string());
    ASSERT_TRUE(session.SetTerminalSize(24, 80));
    session.SendKeys("Enter");
    ASSERT_TRUE(session.WaitFor("Ventana demasiado peque\u00F1a: 80 x 24.")) << session.Capture();
    EXPECT_NE(session.Capture().find("Hace falta una ventana de 80 x 25 como m\u00EDnimo."),
              std::string::npos)
        << session.Capture();
    std::string sent = ReadOutput(output);
    const std::size_t request = sent.find("\x1b[8;25;80t");
    EXPECT_NE(request, std::string::npos);
    EXPECT_LT(request, sent.find("Ventana demasiado"));

    ASSERT_TRUE(session.SetTerminalSize(25, 80));
    ASSERT_TRUE(session.WaitFor("C\u00F3digo de finca:")) << session.Capture();
    // tmux keeps no record of the shape; the bytes sent show it.
    const auto wait_sent = [&](const std::string& bytes) {
        for (int attempt = 0; attempt < 200; ++attempt) {
            if (ReadOutput(output).find(bytes) != std::string::npos) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        return false;
    };
    EXPECT_TRUE(wait_sent("\x1b[?1036h\x1b[?1039h"));
    EXPECT_TRUE(wait_sent("\x1b[2 q"));  // overwrite: block
    EXPECT_EQ(ReadOutput(output).find("\x1b[6 q"), std::string::npos);
    session.SendKeys("IC");              // Insert
    EXPECT_TRUE(wait_sent("\x1b[6 q"));  // insert: bar
    session.SendKeys("Escape");
    ASSERT_TRUE(session.WaitFor("EXIT-STATUS-0")) << session.Capture();
    sent = ReadOutput(output);
    const std::size_t given_back = sent.rfind("\x1b[?1036l\x1b[?1039l");
    ASSERT_NE(given_back, std::string::npos);
    EXPECT_NE(sent.find("\x1b[0 q", given_back), std::string::npos);
}

}  // namespace
