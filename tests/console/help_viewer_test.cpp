// Help: the built-in viewer's pages, colour switches and damaged documents,
// and the help launcher command.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "app/safe_files.h"
#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/help_launcher.h"
#include "console/keyboard.h"
#include "console/virtual_console.h"
#include "console/window_stack.h"
#include "support/idle_hooks.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;

std::string Record(const std::string& text) {
    std::string record = text.substr(0, 80);
    record.resize(80, ' ');
    return record;
}

std::string LineText(int n) {
    return (n < 10 ? "Line 0" : "Line ") + std::to_string(n);
}

class HelpFiles : public ::testing::Test {
  protected:
    void SetUp() override {
        old_cwd_ = fs::current_path();
        fs::create_directories(dir_ / "ajuda");  // the file layer resolves the case
        fs::current_path(dir_);
        TempDir = "";
        RunEnvironment = "DOS";
        StartVirtualConsole();
        for (int s = 0; s < 5; ++s) {
            ColourTable[0][s] = static_cast<std::int16_t>(s + 1);
            ColourTable[1][s] = static_cast<std::int16_t>(8 + s);
        }
        SetColourScheme("n");
    }
    void TearDown() override { fs::current_path(old_cwd_); }

    void WriteHelp(const std::string& topic, const std::string& bytes) {
        std::ofstream(dir_ / "ajuda" / (topic + ".HLP"), std::ios::binary) << bytes;
    }
    void WriteLines(const std::string& topic, int count) {
        std::string bytes;
        for (int n = 1; n <= count; ++n) bytes += Record(LineText(n));
        WriteHelp(topic, bytes);
    }

    static std::string ReadFile(const fs::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    std::vector<std::string> Snapshot() {
        std::vector<std::string> rows;
        for (int row = 1; row <= 25; ++row)
            rows.push_back(ScreenRowText(static_cast<std::int16_t>(row)));
        return rows;
    }

    test_support::ScratchDir scratch_;
    const fs::path dir_ = scratch_.path();
    fs::path old_cwd_;
};

// The screen as the viewer last waited for a key, and how often it waited.
std::vector<std::string> last_screen;
int waits = 0;

// The attributes of screen row 5, the first text row.
std::vector<std::uint8_t> last_attributes;

void CaptureScreen() {
    ++waits;
    last_attributes.clear();
    for (int column = 1; column <= 80; ++column)
        last_attributes.push_back(ScreenAttribute(5, static_cast<std::int16_t>(column)));
    last_screen.clear();
    for (int row = 1; row <= 25; ++row)
        last_screen.push_back(ScreenRowText(static_cast<std::int16_t>(row)));
}

// The text in a screen row of the viewer (columns 3..78) at the last wait.
std::string Shown(int row) {
    return last_screen[static_cast<std::size_t>(row - 1)].substr(2, 76);
}

class HelpViewerTest : public HelpFiles {
  protected:
    void SetUp() override {
        HelpFiles::SetUp();
        // Every key a test queues is typed only once the viewer waits.
        PaceInput(true);
        test_support::OnKeyWait(CaptureScreen);
        waits = 0;
    }

    // Runs the viewer on the topic with the keys and a final Esc.
    void View(const std::string& topic, const std::vector<KeyCode>& keys_pressed) {
        for (KeyCode key : keys_pressed) QueueKeys({key});
        QueueKeys({keys::kEsc});
        ShowHelp(topic);
    }
};

TEST_F(HelpViewerTest, PagesOfALongDocument) {
    WriteLines("LONG", 40);
    struct Case {
        const char* what;
        std::vector<KeyCode> keys;
        int first;  // the line in the first text row; the page holds 17
    };
    const Case cases[] = {
        {"first page", {}, 1},
        {"Down", {keys::kDown}, 2},
        {"Down, Up", {keys::kDown, keys::kUp}, 1},
        {"Up, PgUp and Home on the first page do nothing",
         {keys::kUp, keys::kPgUp, keys::kHome},
         1},
        {"PgDn", {keys::kPgDn}, 18},
        {"the second PgDn stops at the last page", {keys::kPgDn, keys::kPgDn}, 24},
        {"PgDn and Down past the end do nothing",
         {keys::kPgDn, keys::kPgDn, keys::kPgDn, keys::kDown},
         24},
        {"End", {keys::kEnd}, 24},
        {"End, PgUp", {keys::kEnd, keys::kPgUp}, 8},
        {"End, PgUp, PgUp stops at line 1", {keys::kEnd, keys::kPgUp, keys::kPgUp}, 1},
        {"End, Home", {keys::kEnd, keys::kHome}, 1},
        {"PgDn, Up", {keys::kPgDn, keys::kUp}, 17},
        {"other keys do nothing", {'a', keys::kEnter, keys::kF4, keys::kAltX}, 1},
    };
    for (const Case& c : cases) {
        StartVirtualConsole();
        const std::vector<std::string> before = Snapshot();
        View("LONG", c.keys);
        for (int k = 1; k <= 17; ++k)
            EXPECT_EQ(Shown(4 + k), Record(LineText(c.first + k - 1)).substr(0, 76))
                << c.what << " row " << k;
        EXPECT_EQ(Snapshot(), before) << c.what;  // closing gives the screen back
        EXPECT_EQ(WinDepth, 0) << c.what;
        EXPECT_EQ(SchemeStack, "") << c.what;
    }
}

TEST_F(HelpViewerTest, ShortDocumentFillsOnePageAndDoesNotMove) {
    WriteLines("SHORT", 10);
    View("SHORT", {keys::kDown, keys::kPgDn, keys::kEnd, keys::kUp, keys::kPgUp, keys::kHome});
    EXPECT_EQ(waits, 7);
    EXPECT_EQ(last_screen[3], "\xC9" + std::string(78, '\xCD') + "\xBB");
    EXPECT_EQ(last_screen[21], "\xC8" + std::string(78, '\xCD') + "\xBC");
    EXPECT_EQ(last_screen[4].substr(0, 2), "\xBA ");
    EXPECT_EQ(last_screen[4].substr(78), " \xBA");
    for (int k = 1; k <= 10; ++k) EXPECT_EQ(Shown(4 + k), Record(LineText(k)).substr(0, 76));
    for (int k = 11; k <= 17; ++k)
        EXPECT_EQ(Shown(4 + k), std::string(76, '\0')) << k;  // past the end
    EXPECT_EQ(last_screen[22], std::string(80, ' '));         // below the window: untouched
}

TEST_F(HelpViewerTest, MissingDocumentShowsAnEmptyFrame) {
    View("NOWHERE", {keys::kDown, keys::kEnd});
    EXPECT_EQ(last_screen[3].substr(0, 1), "\xC9");
    EXPECT_EQ(Shown(5), std::string(76, '\0'));
    EXPECT_FALSE(fs::exists(dir_ / "ajuda" / "NOWHERE.HLP"));
    EXPECT_EQ(WinDepth, 0);
}

// The document in the session's language comes first, from the language's
// own folder; a language without one, and Catalan, read the document in
// AJUDA itself. The suite's help opened over it follows the same rule.
TEST_F(HelpViewerTest, DocumentInTheSessionLanguageFirst) {
    fs::create_directories(dir_ / "ajuda" / "spa");  // the case is resolved
    fs::create_directories(dir_ / "ajuda" / "GLG");  // a folder without the topic
    WriteHelp("LUDRAKEN", Record("Ajuda en catal\x85"));
    WriteHelp("PAMBOLIX", Record("Ajuda general"));
    WriteHelp("spa/LUDRAKEN", Record("Ayuda en castellano"));
    WriteHelp("spa/PAMBOLIX", Record("Ayuda general"));
    struct Case {
        const char* language;
        const char* shown;
    } const cases[] = {
        {"SPA", "Ayuda en castellano"}, {"GLG", "Ajuda en catal\x85"},
        {"CAT", "Ajuda en catal\x85"},  {"   ", "Ajuda en catal\x85"},
        {"..\\", "Ajuda en catal\x85"},
    };
    const Text saved_language = LanguageCode;
    for (const Case& c : cases) {
        LanguageCode = c.language;
        View("LUDRAKEN", {});
        EXPECT_EQ(Shown(5), Record(c.shown).substr(0, 76)) << "'" << c.language << "'";
    }
    // F1 inside: the suite's help in Spanish, over the topic's page.
    LanguageCode = "SPA";
    static std::vector<std::string> first_rows;
    first_rows.clear();
    test_support::OnKeyWait([] { first_rows.push_back(ScreenRowText(5).substr(2, 13)); });
    View("LUDRAKEN", {keys::kF1, keys::kEsc});
    EXPECT_EQ(first_rows,
              (std::vector<std::string>{"Ayuda en cast", "Ayuda general", "Ayuda en cast"}));
    LanguageCode = saved_language;
}

TEST_F(HelpViewerTest, ColourSwitchBytesTakeNoPlace) {
    // h: highlight on, u: underline on (highlight ignored while it is on),
    // r: reverse on; each second switch goes back to normal.
    WriteHelp("COLOURS", Record("a\x1E"
                                "b\x1E"
                                "c\x1F"
                                "d\x1E"
                                "e\x1F"
                                "f\x10"
                                "g\x10"
                                "h") +
                             Record(std::string(80, 'x')) + Record("\x1E" + std::string(79, 'y')));
    View("COLOURS", {});
    EXPECT_EQ(Shown(5).substr(0, 9), "abcdefgh ");
    const std::uint8_t normal = 9 * 16 + 2, highlight = 8 * 16 + 1, input = 12 * 16 + 5,
                       reverse = 10 * 16 + 3;
    const std::uint8_t expected[] = {normal, highlight, normal,  input,
                                     input,  normal,    reverse, normal};
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(last_attributes[2 + i], expected[i]) << i;  // from column 3
    EXPECT_EQ(Shown(6), std::string(76, 'x'));                // at most 76 characters
    EXPECT_EQ(last_screen[5].substr(78), " \xBA");            // the frame is not overwritten
    EXPECT_EQ(Shown(7), std::string(76, 'y'));
}

TEST_F(HelpViewerTest, OddLengthsAndJunkBytes) {
    struct Case {
        const char* what;
        std::string bytes;
        std::string last_row;  // the last text row after End ("" unchecked)
    };
    std::string junk;
    for (int i = 0; i < 20 * 80 + 13; ++i) junk += static_cast<char>((i * 37) % 256);
    const Case cases[] = {
        {"half a record more counts as a line", std::string(17 * 80 + 50, 'q'),
         std::string(50, 'q') + std::string(26, '\0')},
        {"less than half a record does not", std::string(17 * 80 + 30, 'q'), std::string(76, 'q')},
        {"every byte value, odd length", junk, ""},
        {"a few bytes", "\x1B[2J", std::string(76, '\0')},
    };
    for (const Case& c : cases) {
        StartVirtualConsole();
        const std::vector<std::string> before = Snapshot();
        WriteHelp("DAMAGED", c.bytes);
        View("DAMAGED", {keys::kEnd, keys::kDown});
        if (!c.last_row.empty()) {
            EXPECT_EQ(Shown(21), c.last_row) << c.what;
        }
        EXPECT_EQ(last_screen[4].substr(79), "\xBA") << c.what;  // the frame stays
        EXPECT_EQ(Snapshot(), before) << c.what;
        EXPECT_EQ(WinDepth, 0) << c.what;
    }
}

// A document is read whole, so the viewer takes only a regular file of up to
// 1 MiB. Anything else (a link to a device that never ends, a FIFO nobody
// writes to, a file one byte too long) gets a box naming the file, and the
// program goes on once a key is pressed; a document in the session's
// language that is refused is not passed over for another.
TEST_F(HelpViewerTest, WhatIsNoDocumentIsRefusedWithABox) {
    LanguageCode = "CAT";
    const fs::path path = dir_ / "ajuda" / "BAD.HLP";
    struct Case {
        const char* what;
        void (*make)(const fs::path& path);
        const char* says;  // nullptr: the viewer shows the document
    };
    const Case cases[] = {
        {"a link to /dev/zero", [](const fs::path& p) { fs::create_symlink("/dev/zero", p); },
         "No \x82s un fitxer normal: AJUDA\\BAD.HLP"},
        {"a FIFO", [](const fs::path& p) { ::mkfifo(p.c_str(), 0600); },
         "No \x82s un fitxer normal: AJUDA\\BAD.HLP"},
        {"one byte over 1 MiB",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary) << std::string(kMaxWholeFileBytes + 1, 'x');
         },
         "El fitxer \x82s massa gran (m\x82s d'1 MiB): AJUDA\\BAD.HLP"},
        {"exactly 1 MiB is a document",
         [](const fs::path& p) {
             std::ofstream(p, std::ios::binary)
                 << Record(LineText(1)) << std::string(kMaxWholeFileBytes - 80, ' ');
         },
         nullptr},
    };
    for (const Case& c : cases) {
        StartVirtualConsole();
        fs::remove_all(path);
        c.make(path);
        const std::vector<std::string> before = Snapshot();
        waits = 0;
        View("BAD", {});
        EXPECT_EQ(waits, 1) << c.what;
        std::string shown;
        for (const std::string& row : last_screen) shown += row;
        if (c.says != nullptr) {
            EXPECT_NE(shown.find(c.says), std::string::npos) << c.what << "\n" << shown;
        } else {
            EXPECT_EQ(Shown(5), Record(LineText(1)).substr(0, 76)) << c.what;
        }
        EXPECT_EQ(Snapshot(), before) << c.what;
        EXPECT_EQ(WinDepth, 0) << c.what;
        EXPECT_EQ(SchemeStack, "") << c.what;
    }
}

TEST_F(HelpViewerTest, F1ShowsTheSuiteHelpOnceOverThePage) {
    WriteLines("TOPIC", 3);
    WriteHelp("PAMBOLIX", Record("General help"));
    // F1 opens the suite help; F1 there does nothing; Esc, Esc leave both.
    QueueKeys({keys::kF1, keys::kF1, keys::kEsc, keys::kEsc, 'z'});
    ShowHelp("TOPIC");
    EXPECT_EQ(PendingInputCount(), 1u);  // 'z' is left unread
    EXPECT_EQ(WinDepth, 0);
    EXPECT_EQ(Shown(5), Record("Line 01").substr(0, 76));  // back on the topic's page
}

TEST_F(HelpFiles, LauncherRunsTheCommandThroughTheInterpreterAndWaits) {
    // A stand-in interpreter that records its arguments, after a pause that
    // shows the program waited for it.
    const fs::path record = dir_ / "args.txt";
    const fs::path interpreter = dir_ / "interpreter.sh";
    std::ofstream(interpreter) << "#!/bin/sh\nsleep 0.2\nprintf '%s|' \"$@\" > '" << record.string()
                               << "'\n";
    fs::permissions(interpreter, fs::perms::owner_all);
    ::setenv("COMSPEC", interpreter.c_str(), 1);
    RunEnvironment = "WIN";

    ShowHelp("COBRAM");
    EXPECT_EQ(ReadFile(record), "/C|KIVORA AJUDA\\COBRAM.HTM|");
    EXPECT_EQ(WinDepth, 0);  // nothing shown by the program itself

    fs::remove(record);
    ShowHelp("x;touch pwned");  // would be a second command: nothing runs
    EXPECT_FALSE(fs::exists(record));
    EXPECT_FALSE(fs::exists(dir_ / "pwned"));
    ::unsetenv("COMSPEC");
}

TEST_F(HelpFiles, WithoutComspecTheShellRunsTheLauncher) {
    const fs::path bin = dir_ / "bin";
    fs::create_directories(bin);
    const fs::path record = dir_ / "ran.txt";
    // The launcher records the document it was given: the shell must hand
    // it over with its backslash.
    std::ofstream(bin / "KIVORA") << "#!/bin/sh\nsleep 0.2\nprintf '%s|' \"$@\" > '"
                                  << record.string() << "'\n";
    fs::permissions(bin / "KIVORA", fs::perms::owner_all);
    const std::string old_path = std::getenv("PATH") ? std::getenv("PATH") : "";
    ::setenv("PATH", (bin.string() + ":" + old_path).c_str(), 1);
    ::unsetenv("COMSPEC");
    EXPECT_EQ(HelpLauncherCommand("COBRAM"), "KIVORA AJUDA\\COBRAM.HTM");
    EXPECT_TRUE(RunHelpLauncher("COBRAM"));
    EXPECT_EQ(ReadFile(record), "AJUDA\\COBRAM.HTM|");
    ::setenv("PATH", old_path.c_str(), 1);
}

}  // namespace
