// Windows: the stack file's bytes, nesting, restoring cells, colours and
// cursor, frames, and damaged or unwritable stack files.
#include "console/window_stack.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "app/language.h"
#include "app/program.h"
#include "app/session_config.h"
#include "console/colour_schemes.h"
#include "console/console.h"
#include "console/scratch_console.h"
#include "console/virtual_console.h"
#include "support/planted_files.h"

namespace {

namespace fs = std::filesystem;

std::string ReadAll(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

void WriteAll(const fs::path& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary);
    out << bytes;
}

// Four bytes, lowest first, the form of the stack file's leading free position: Le32(96) is 0x60
// followed by three zero bytes.
std::string Le32(std::uint32_t value) {
    std::string bytes;
    for (int i = 0; i < 4; ++i) bytes += static_cast<char>((value >> (8 * i)) & 0xFF);
    return bytes;
}

class WindowsTest : public ScratchConsole {
  protected:
    fs::path StackFile() const { return dir_ / "WinPush.tmp"; }

    // Every cell a different character and colour, so a restore that
    // misplaces one cell shows.
    void PaintPattern() {
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                // Colours vary along both axes, and characters run from 33 to 232: cell (1, 1)
                // gets character 33 + 81 = 114, foreground 2 and background 1.
                SetColours(static_cast<std::int16_t>((row + column) % 16),
                           static_cast<std::int16_t>(row % 8));
                MoveCursor(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column));
                WriteText(Text(1, static_cast<char>(33 + (row * 80 + column) % 200)));
            }
    }

    // Two bytes per cell, character then attribute, row by row, 4000 bytes in all, so equal
    // snapshots mean every cell and colour matched.
    std::string Snapshot() {
        std::string cells;
        for (int row = 1; row <= 25; ++row)
            for (int column = 1; column <= 80; ++column) {
                std::uint8_t character, attribute;
                ReadCell(static_cast<std::int16_t>(row), static_cast<std::int16_t>(column),
                         character, attribute);
                cells += static_cast<char>(character);
                cells += static_cast<char>(attribute);
            }
        return cells;
    }
};

TEST_F(WindowsTest, FirstBlockHasTheDocumentedBytes) {
    MoveCursor(5, 7);
    OpenWindow(10, 20, 12, 30);

    std::string file = ReadAll(StackFile());
    // A block is a 20-digit header, then the window's cells at two bytes each, then a five-digit
    // length. Here 3 rows × 11 columns give 66 bytes, and 20 + 66 + 5 = 91; the 4-byte free
    // position brings the file to 95.
    ASSERT_EQ(file.size(), 95u);
    // The free position is one past the file's last byte: 96 for 95 bytes.
    EXPECT_EQ(file.substr(0, 4), Le32(96));
    // The header opens with the cursor (05, 07) and ends with top, left, bottom and right, two
    // digits each.
    EXPECT_EQ(file.substr(4, 20), "05070000000010201230");
    EXPECT_EQ(file.substr(24 + 66), "00091");
    std::uint8_t character, attribute;
    ReadCell(11, 25, character, attribute);
    // Cells are stored row by row inside the window, each row 11 cells wide.
    std::size_t cell = 24 + 2 * (1 * 11 + 5);  // row 11 is the second row, column 25 the sixth
    EXPECT_EQ(static_cast<std::uint8_t>(file[cell]), character);
    EXPECT_EQ(static_cast<std::uint8_t>(file[cell + 1]), attribute);
    EXPECT_EQ(WinDepth, 1);
    EXPECT_EQ(WinTop, 10);
    EXPECT_EQ(WinRight, 30);
    EXPECT_EQ(CursorRow(), 5);  // opening draws and moves nothing
}

TEST_F(WindowsTest, FullScreenWindowRestoresEveryCellAndTheCursor) {
    PaintPattern();
    MoveCursor(7, 33);
    const std::string before = Snapshot();

    OpenWindow(1, 1, 25, 80);
    std::string file = ReadAll(StackFile());
    // A whole screen: 20 + 4000 + 5 = 4025, so the file is 4029 bytes and the free position 4030;
    // the length starts at 4 + 20 + 4000 = 4024.
    ASSERT_EQ(file.size(), 4029u);
    EXPECT_EQ(file.substr(0, 4), Le32(4030));
    EXPECT_EQ(file.substr(4024), "04025");

    SetColourScheme("+h");
    DrawWindowFrame(2);
    EXPECT_NE(Snapshot(), before);
    CloseWindow();
    SetColourScheme("-");

    // The close also puts back the cursor saved in the header, and it deletes the file once no
    // window is left.
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(CursorRow(), 7);
    EXPECT_EQ(CursorColumn(), 33);
    EXPECT_EQ(WinDepth, 0);
    EXPECT_FALSE(fs::exists(StackFile()));
}

TEST_F(WindowsTest, ColoursAfterCloseAreThoseOfTheLastRestoredCell) {
    PaintPattern();
    OpenWindow(3, 4, 6, 9);
    SetColours(1, 2);
    DrawWindowFrame(1);
    // The 1 on 2 set inside the window is gone: the current colours are those of the last restored
    // cell, 6 * 16 + 15 = 111.
    CloseWindow();
    // The bottom-right cell (6, 9) was painted with (6 + 9) % 16 on 6 % 8.
    EXPECT_EQ(CurrentAttribute(), 6 * 16 + 15);
}

TEST_F(WindowsTest, NestedWindowsCloseInReverseOrder) {
    PaintPattern();
    const std::string before = Snapshot();
    OpenWindow(2, 2, 20, 60);
    DrawWindowFrame(1);
    const std::string with_outer = Snapshot();
    OpenWindow(5, 10, 8, 30);
    EXPECT_EQ(WinDepth, 2);
    DrawWindowFrame(2);

    // Closing the inner window brings back the outer's bounds, and the file stays while a block
    // remains in it.
    CloseWindow();
    EXPECT_EQ(Snapshot(), with_outer);
    EXPECT_EQ(WinDepth, 1);
    EXPECT_EQ(WinTop, 2);
    EXPECT_EQ(WinLeft, 2);
    EXPECT_EQ(WinBottom, 20);
    EXPECT_EQ(WinRight, 60);
    EXPECT_TRUE(fs::exists(StackFile()));

    CloseWindow();
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(WinDepth, 0);
    EXPECT_EQ(WinTop, 0);
    EXPECT_FALSE(fs::exists(StackFile()));
}

TEST_F(WindowsTest, WindowOffTheScreenChangesNothing) {
    struct Case {
        std::int16_t top, left, bottom, right;
    };
    // Each rectangle breaks one bound by one: rows run 1..25 and columns 1..80. An off-screen
    // request writes no block and leaves the depth at 0.
    const Case cases[] = {{0, 5, 10, 20}, {1, 0, 10, 20}, {1, 1, 26, 20}, {1, 1, 10, 81}};
    for (const Case& c : cases) {
        OpenWindow(c.top, c.left, c.bottom, c.right);
        EXPECT_EQ(WinDepth, 0);
        EXPECT_FALSE(fs::exists(StackFile()));
    }
}

TEST_F(WindowsTest, FramesOfEachStyle) {
    struct Case {
        std::int16_t style;
        std::string top, middle, bottom;
    };
    // Rows 5..7 and columns 10..12 make a 3 × 3 window, so its single inside cell must be blanked.
    // Style 0 draws blanks and style 3 draws zero bytes in the border.
    const Case cases[] = {
        {1, "\xDA\xC4\xBF", "\xB3 \xB3", "\xC0\xC4\xD9"},
        {2, "\xC9\xCD\xBB", "\xBA \xBA", "\xC8\xCD\xBC"},
        {0, "   ", "   ", "   "},
        {3, std::string(3, '\0'), std::string("\0 \0", 3), std::string(3, '\0')},
    };
    for (const Case& c : cases) {
        StartVirtualConsole();
        MoveCursor(6, 10);
        WriteText("xxx");  // the inside must be cleared
        OpenWindow(5, 10, 7, 12);
        DrawWindowFrame(c.style);
        EXPECT_EQ(ScreenRowText(5).substr(9, 3), c.top) << c.style;
        EXPECT_EQ(ScreenRowText(6).substr(9, 3), c.middle) << c.style;
        EXPECT_EQ(ScreenRowText(7).substr(9, 3), c.bottom) << c.style;
        CloseWindow();
        // Closing brings back the xxx written before the window opened.
        EXPECT_EQ(ScreenRowText(6).substr(9, 3), "xxx");
    }
}

TEST_F(WindowsTest, FrameNeedsAnOpenWindow) {
    const std::string before = Snapshot();
    DrawWindowFrame(1);
    EXPECT_EQ(Snapshot(), before);
}

TEST_F(WindowsTest, BlocksOfAnEarlierRunStayBelowOurs) {
    // An earlier run left one window (row 1, columns 1..2) open.
    std::string old_block = "01010000000001010102" +
                            std::string(
                                "A\x07"
                                "B\x07",
                                4) +
                            "00029";
    // The old block covers 2 cells of 2 bytes each, so its length is 20 + 4 + 5 = 29. The file is
    // 33 bytes, with free position 34.
    WriteAll(StackFile(), Le32(5 + 29) + old_block);

    PaintPattern();
    const std::string before = Snapshot();
    OpenWindow(10, 10, 12, 12);
    DrawWindowFrame(1);
    CloseWindow();
    EXPECT_EQ(Snapshot(), before);
    // Our block went after the old one and was removed again, so the first 33 bytes are unchanged.
    EXPECT_EQ(ReadAll(StackFile()).substr(0, 33), Le32(34) + old_block);

    CloseWindow();  // none of ours is open: the old block stays
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(ReadAll(StackFile()).substr(0, 4), Le32(34));
}

TEST_F(WindowsTest, DamagedStackFileRestoresNothingAndNeverCrashes) {
    struct Case {
        const char* what;
        std::string bytes;  // replaces the file after one window was opened
    };
    // A well-formed 91-byte block for the window 10, 20, 12, 30; each case breaks one part of it.
    // For example, right 31 makes 36 cells, and 20 + 72 + 5 = 97 does not match 91.
    const std::string good = "05070000000010201230" + std::string(66, 'x') + "00091";
    const Case cases[] = {
        {"three bytes", "\x01\x02\x03"},
        {"truncated block", Le32(96) + good.substr(0, 40)},
        {"free position past the end", Le32(5000) + good},
        {"free position inside the header", Le32(2) + good},
        {"negative free position", Le32(0xFFFFFF00u) + good},
        {"junk length digits", Le32(96) + good.substr(0, 86) + "0a091"},
        {"length longer than the file", Le32(96) + good.substr(0, 86) + "99999"},
        {"junk coordinates", Le32(96) + "0507000000001x201230" + good.substr(20)},
        {"coordinates off the screen", Le32(96) + "05070000000010209930" + good.substr(20)},
        {"length not matching the cells", Le32(96) + "05070000000010201231" + good.substr(20)},
    };
    // In every case the close restores no cell, yet it still drops the window.
    for (const Case& c : cases) {
        StartVirtualConsole();
        PaintPattern();
        const std::string before = Snapshot();
        OpenWindow(10, 20, 12, 30);
        WriteAll(StackFile(), c.bytes);
        CloseWindow();
        EXPECT_EQ(Snapshot(), before) << c.what;
        EXPECT_EQ(WinDepth, 0) << c.what;
        // The next window works as on a fresh file.
        OpenWindow(2, 2, 3, 3);
        DrawWindowFrame(1);
        CloseWindow();
        EXPECT_EQ(Snapshot(), before) << c.what;
        EXPECT_EQ(WinDepth, 0) << c.what;
        fs::remove(StackFile());
    }
}

TEST_F(WindowsTest, StackFileRemovedUnderAnOpenWindow) {
    OpenWindow(2, 2, 4, 4);
    fs::remove(StackFile());
    // With the file gone the close still resets depth and bounds, and it does not create the file
    // again.
    CloseWindow();
    EXPECT_EQ(WinDepth, 0);
    EXPECT_EQ(WinTop, 0);
    EXPECT_FALSE(fs::exists(StackFile()));
}

TEST_F(WindowsTest, OpenOverAFileWithAJunkFreePositionAppends) {
    // 70000 lies past the 34-byte file, so the new block of 20 + 2 + 5 = 27 bytes goes at the end.
    // That makes 61 bytes and free position 62, with the 30 filler bytes kept.
    WriteAll(StackFile(), Le32(70000) + std::string(30, 'z'));
    OpenWindow(1, 1, 1, 1);
    std::string file = ReadAll(StackFile());
    ASSERT_EQ(file.size(), 34u + 27u);
    EXPECT_EQ(file.substr(0, 4), Le32(62));
    EXPECT_EQ(file.substr(4, 30), std::string(30, 'z'));
    CloseWindow();
    EXPECT_EQ(WinDepth, 0);
}

// Each run starts with an empty stack: what a run killed with windows open
// left is dropped, so the file cannot grow from run to run.
TEST_F(WindowsTest, ClearWindowStackDropsWhatAnEarlierRunLeft) {
    WriteAll(StackFile(), Le32(5 + 29) + "01010000000001010102" + std::string(4, 'A') + "00029");
    // The leftover block goes with the file, so the next block starts just after the 4-byte
    // position: 5 + 27 = 32.
    ClearWindowStack();
    EXPECT_FALSE(fs::exists(StackFile()));
    OpenWindow(1, 1, 1, 1);
    EXPECT_EQ(ReadAll(StackFile()).substr(0, 4), Le32(5 + 27));
    CloseWindow();
    EXPECT_FALSE(fs::exists(StackFile()));
}

// The stack file holds what the screen showed: it is created for the
// operator alone, whatever the umask.
TEST_F(WindowsTest, StackFileIsReadableByItsOwnerAlone) {
    // A umask of 0 masks nothing, so the 0600 checked below is the mode the program itself asks
    // for.
    const mode_t saved = ::umask(0);
    OpenWindow(1, 1, 2, 2);
    ::umask(saved);
    struct stat st {};
    ASSERT_EQ(::stat(StackFile().c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
    CloseWindow();
}

// Whatever another user planted at the stack file's name is never written
// through: the program ends with its message and the operator's file is as
// it was.
TEST_F(WindowsTest, PlantedStackFileIsNeverWrittenThrough) {
    // The threadsafe style runs each death statement in a newly started copy of the test program.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    for (const planted::Case& c : planted::kCases) {
        const fs::path victim = dir_ / "victim";
        // Kinds that Plant reports it cannot set up are skipped.
        if (!planted::Plant(c.kind, StackFile(), victim)) continue;
        EXPECT_EXIT(OpenWindow(1, 1, 5, 5), ::testing::ExitedWithCode(1), "WinPush.tmp") << c.what;
        EXPECT_EQ(planted::ReadWhole(victim), planted::kVictimContent) << c.what;
        // When the file belongs to another owner, the planted file itself must also stay as it
        // was.
        if (c.kind == planted::Kind::kOtherOwner) {
            EXPECT_EQ(planted::ReadWhole(StackFile()), planted::kVictimContent) << c.what;
        }
        fs::remove_all(StackFile());
        fs::remove(victim);
    }
}

TEST_F(WindowsTest, UnwritableStackFileEndsTheProgram) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // A directory at the file's name cannot be written as the stack file, so the program must end
    // with code 1.
    fs::create_directory(StackFile());  // a folder where the file should be
    EXPECT_EXIT(OpenWindow(1, 1, 5, 5), ::testing::ExitedWithCode(1), "WinPush.tmp");

    // The empty last component gives TempDir a trailing separator and points it at a directory
    // that does not exist.
    TempDir = (dir_ / "missing" / "").string();
    EXPECT_EXIT(OpenWindow(1, 1, 5, 5), ::testing::ExitedWithCode(1), "WinPush.tmp");

    // The message speaks the session's language.
    fs::create_directories(dir_ / "LOCALE");
    // The file's name comes from ProgramName and its folder from RootDir; with LanguageCode SPA
    // the expected message is the line's last quoted text.
    WriteAll(dir_ / "LOCALE" / "PROVA.LNG",
             "\"No es pot escriure el fitxer de finestres \",\"G \",\"O \",\"No se puede escribir "
             "el fichero de ventanas \"\r\n");
    const Text old_root = RootDir, old_program = ProgramName, old_language = LanguageCode;
    RootDir = dir_.string() + "/";
    ProgramName = "PROVA";
    LanguageFileName = "";
    LanguageCode = "SPA";
    EXPECT_EXIT(OpenWindow(1, 1, 5, 5), ::testing::ExitedWithCode(1),
                "No se puede escribir el fichero de ventanas .*WinPush.tmp");
    // The session globals are put back for the tests that follow.
    RootDir = old_root;
    ProgramName = old_program;
    LanguageCode = old_language;
    LanguageFileName = "";
}

}  // namespace
