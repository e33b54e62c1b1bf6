// End to end on a real terminal emulator (tmux): the console takes the
// terminal over, shows the screen, decodes keys, and gives the terminal back
// however the program ends.
#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "support/demo_session.h"
#include "support/scratch_dir.h"

namespace fs = std::filesystem;

namespace {

class ConsoleEndToEnd : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!TmuxSession::Available()) GTEST_SKIP() << "tmux is not installed";
    }

    // Runs the command between two readings of the terminal modes and
    // reports whether they are the same afterwards ("MODES-SAME").
    bool StartBetweenModeChecks(const std::string& command) {
        const std::string dir = ShellQuote(directory_.string());
        return tmux_.Start(
            "cd " + dir + " && stty -g > before; " + command +
            "; stty -g > after; "
            "if cmp -s before after; then echo MODES-SAME; else echo MODES-DIFF; fi; "
            "exec sleep 60");
    }

    void ExpectTerminalGivenBack() {
        ASSERT_TRUE(tmux_.WaitFor("MODES-", 5000)) << tmux_.Capture();
        EXPECT_NE(tmux_.Capture().find("MODES-SAME"), std::string::npos) << tmux_.Capture();
        const TmuxCursor cursor = tmux_.Cursor();
        EXPECT_TRUE(cursor.visible);
        EXPECT_FALSE(cursor.alternate_screen);
    }

    test_support::ScratchDir scratch_{"ludraken-e2e-"};
    const fs::path directory_ = scratch_.path();
    TmuxSession tmux_;
};

TEST_F(ConsoleEndToEnd, DrawsDecodesKeysAndRestoresOnEsc) {
    ASSERT_TRUE(StartBetweenModeChecks(ShellQuote(E2E_CONSOLE_DEMO)));
    ASSERT_TRUE(tmux_.WaitFor("Ludraken")) << tmux_.Capture();
    const std::string screen = tmux_.Capture();
    EXPECT_EQ(ScreenRow(screen, 1), "Ludraken \u00E9s a punt \u20AC");
    // The bottom-right cell was written without scrolling the screen.
    EXPECT_EQ(ScreenRow(screen, 25), std::string(79, ' ') + "#");
    const TmuxCursor cursor = tmux_.Cursor();
    EXPECT_FALSE(cursor.visible);
    EXPECT_TRUE(cursor.alternate_screen);
    // Bright white on blue, then the normal colours.
    const std::string coloured = ScreenRow(tmux_.Capture(true), 1);
    EXPECT_NE(coloured.find("97"), std::string::npos) << coloured;
    EXPECT_NE(coloured.find("44"), std::string::npos) << coloured;

    struct Case {
        const char* keys;
        const char* text;  // sent literally when set
        const char* shows;
    } const cases[] = {
        {"C-Left", nullptr, "key 0 scan 75 shift 0 ctrl 1 alt 0"},
        {"C-F3", nullptr, "key 0 scan 61 shift 0 ctrl 1 alt 0"},
        {"S-F5", nullptr, "key 0 scan 63 shift 1 ctrl 0 alt 0"},
        {"M-x", nullptr, "key 0 scan 45 shift 0 ctrl 0 alt 1"},
        {"BTab", nullptr, "key 0 scan 15 shift 1"},
        {"PageDown", nullptr, "key 0 scan 81 shift 0"},
        {"C-v", nullptr, "key 22 scan 0"},
        {nullptr, "\u00E9", "key 130 scan 0"},
        {nullptr, "\u20AC", "key 213 scan 0"},
    };
    for (const Case& c : cases) {
        if (c.keys != nullptr) tmux_.SendKeys(c.keys);
        if (c.text != nullptr) tmux_.SendText(c.text);
        EXPECT_TRUE(tmux_.WaitFor(c.shows, 3000)) << (c.keys ? c.keys : c.text) << "\n"
                                                  << tmux_.Capture();
    }
    tmux_.SendKeys("Escape");
    ExpectTerminalGivenBack();
    EXPECT_NE(tmux_.Capture().find("demo ended"), std::string::npos);
}

TEST_F(ConsoleEndToEnd, TerminalRestoredAfterSignals) {
    struct Case {
        const char* mode;
        const char* key;
    } const cases[] = {{"term", "t"}, {"segv", "s"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TmuxSession session;
        const std::string dir = ShellQuote(directory_.string());
        ASSERT_TRUE(session.Start("cd " + dir + " && stty -g > before; " +
                                  ShellQuote(E2E_CONSOLE_DEMO) + " " + c.mode +
                                  " 2>/dev/null; stty -g > after; "
                                  "if cmp -s before after; then echo MODES-SAME; "
                                  "else echo MODES-DIFF; fi; exec sleep 60"));
        ASSERT_TRUE(session.WaitFor("Ludraken")) << session.Capture();
        session.SendKeys(c.key);
        ASSERT_TRUE(session.WaitFor("MODES-", 5000)) << session.Capture();
        EXPECT_NE(session.Capture().find("MODES-SAME"), std::string::npos) << session.Capture();
        EXPECT_EQ(session.Capture().find("demo ended"), std::string::npos);
        EXPECT_TRUE(session.Cursor().visible);
        EXPECT_FALSE(session.Cursor().alternate_screen);
    }
}

// A clipboard tool that ends without reading the text, and Ctrl+C meant for
// a command run in the foreground: the program goes on, and gives the
// terminal back when it ends.
TEST_F(ConsoleEndToEnd, SurvivesBrokenClipboardToolAndInterruptedCommand) {
    const fs::path tools = directory_ / "tools";
    fs::create_directories(tools);
    {
        std::ofstream tool(tools / "wl-copy");
        tool << "#!/bin/sh\nexit 0\n";
    }
    fs::copy_file(tools / "wl-copy", tools / "wl-paste");
    for (const char* name : {"wl-copy", "wl-paste"})
        fs::permissions(tools / name, fs::perms::owner_all, fs::perm_options::add);
    struct Case {
        const char* mode;
        const char* environment;
        const char* key;
        const char* key_while_command;
        const char* shows;
    } const cases[] = {
        {"clip", "WAYLAND_DISPLAY=wayland-test", "c", nullptr, "copied"},
        {"command", "", "h", "C-c", "resumed"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        TmuxSession session;
        const std::string dir = ShellQuote(directory_.string());
        // The shell around the program only notes Ctrl+C (it is not
        // ignored, which the program and the command would inherit).
        ASSERT_TRUE(session.Start(
            "trap : INT; cd " + dir + " && stty -g > before; PATH=" + ShellQuote(tools.string()) +
            ":$PATH " + c.environment + " " + ShellQuote(E2E_CONSOLE_DEMO) + " " + c.mode +
            " 2>/dev/null; stty -g > after; "
            "if cmp -s before after; then echo MODES-SAME; "
            "else echo MODES-DIFF; fi; exec sleep 60"));
        ASSERT_TRUE(session.WaitFor("Ludraken")) << session.Capture();
        session.SendKeys(c.key);
        if (c.key_while_command != nullptr) {
            ASSERT_TRUE(session.WaitFor("child running", 3000)) << session.Capture();
            ::usleep(200000);  // the command is under way
            session.SendKeys(c.key_while_command);
        }
        EXPECT_TRUE(session.WaitFor(c.shows, 5000)) << session.Capture();
        session.SendKeys("Escape");
        ASSERT_TRUE(session.WaitFor("MODES-", 5000)) << session.Capture();
        EXPECT_NE(session.Capture().find("MODES-SAME"), std::string::npos) << session.Capture();
        EXPECT_NE(session.Capture().find("demo ended"), std::string::npos) << session.Capture();
    }
}

// A window smaller than 80 x 25 shows a notice instead of the screen, and a
// click on the notice reaches nothing; once the window is large enough the
// screen comes back whole and clicks arrive with their cell.
TEST_F(ConsoleEndToEnd, SmallWindowNoticeThenScreenAfterResize) {
    const std::string dir = ShellQuote(directory_.string());
    ASSERT_TRUE(tmux_.Start("cd " + dir +
                            " && stty -g > before; stty rows 20 cols 70; "
                            "(sleep 3; stty rows 25 cols 80) </dev/tty & " +
                            ShellQuote(E2E_CONSOLE_DEMO) +
                            " mouse 2>/dev/null; "
                            "stty -g > after; "
                            "if cmp -s before after; then echo MODES-SAME; "
                            "else echo MODES-DIFF; fi; exec sleep 60"));
    ASSERT_TRUE(tmux_.WaitFor("Finestra massa petita: 70 x 20.", 3000)) << tmux_.Capture();
    EXPECT_EQ(tmux_.Capture().find("Ludraken"), std::string::npos);
    tmux_.SendText("\x1b[<0;10;3m");  // a left click at row 3, column 10
    ASSERT_TRUE(tmux_.WaitFor("Ludraken", 6000)) << tmux_.Capture();
    const std::string screen = tmux_.Capture();
    EXPECT_EQ(screen.find("massa petita"), std::string::npos) << screen;
    EXPECT_EQ(screen.find("click"), std::string::npos) << screen;
    EXPECT_EQ(ScreenRow(screen, 25), std::string(79, ' ') + "#");
    tmux_.SendText("\x1b[<0;12;4m");
    EXPECT_TRUE(tmux_.WaitFor("click 4 12 button 1", 3000)) << tmux_.Capture();
    tmux_.SendKeys("Escape");
    ExpectTerminalGivenBack();
}

// The program itself: starts in an empty installation, ends (at once, or on
// Esc), and leaves the terminal as it found it.
TEST_F(ConsoleEndToEnd, ProgramLeavesTheTerminalRestored) {
    const std::string program = std::string(LUDRAKEN_BINARY_DIR) + "/ludraken";
    ASSERT_TRUE(fs::exists(program)) << program;
    const std::string root = directory_.string() + "/";
    ASSERT_TRUE(StartBetweenModeChecks("NUVROOT=" + ShellQuote(root) +
                                       " NUVTMP=" + ShellQuote(root) + " " + ShellQuote(program) +
                                       " 2>/dev/null"));
    for (int attempt = 0; attempt < 5 && !tmux_.WaitFor("MODES-", 1000); ++attempt)
        tmux_.SendKeys("Escape");
    ExpectTerminalGivenBack();
}

}  // namespace
