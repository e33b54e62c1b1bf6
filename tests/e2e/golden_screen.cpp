/*
 * Turns captured terminal screens into a fixed 25-row text form and checks them against golden
 * files. MatchesGolden normalises the capture, then does one of three things: it rewrites the
 * golden in update mode, accepts an exact match, or saves the actual screen and fails with a
 * ScreenDiff report. ScreenDiff normalises both sides itself, so it accepts raw captures and
 * golden contents alike.
 */
#include "e2e/golden_screen.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <vector>

namespace fs = std::filesystem;

namespace {

// Goldens live in the source tree and failing screens go under the build tree, so a normal run
// leaves the goldens untouched.
const std::string kBinaryDir = LUDRAKEN_BINARY_DIR;
const std::string kSourceDir = LUDRAKEN_SOURCE_DIR;
constexpr int kRows = 25;

// Columns of a UTF-8 row up to a byte offset (one per character).
std::size_t ColumnsBefore(const std::string& row, std::size_t byte) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < byte && i < row.size(); ++i) {
        // A byte starts a new column unless it is a UTF-8 continuation byte (10xxxxxx). In "Còdi"
        // the ò takes two bytes, so byte offset 3 gives 2 columns.
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++columns;
    }
    return columns;
}

std::string ReadWhole(const fs::path& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
    // found only says whether the file opened; a missing golden reads as an empty string.
    found = static_cast<bool>(in);
    std::ostringstream content;
    content << in.rdbuf();
    return content.str();
}

void WriteWhole(const fs::path& path, const std::string& content) {
    std::error_code ignored;
    fs::create_directories(path.parent_path(), ignored);
    std::ofstream(path, std::ios::binary) << content;
}

}  // namespace

std::string NormalisedScreen(const std::string& captured) {
    std::vector<std::string> rows = ScreenRows(captured);
    // A short capture is padded with empty rows and rows past 25 are dropped, so both sides of a
    // diff have the same row count.
    rows.resize(kRows);
    std::string screen;
    for (std::string& row : rows) {
        // On an all-blank row find_last_not_of gives npos, and npos + 1 wraps to 0, so the row
        // becomes empty.
        row.erase(row.find_last_not_of(' ') + 1);
        screen += row + "\n";
    }
    return screen;
}

std::string ScreenDiff(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> want = ScreenRows(NormalisedScreen(expected));
    const std::vector<std::string> got = ScreenRows(NormalisedScreen(actual));
    std::ostringstream report;
    for (int r = 0; r < kRows; ++r) {
        const std::string& a = want[static_cast<std::size_t>(r)];
        const std::string& b = got[static_cast<std::size_t>(r)];
        if (a == b) continue;
        // first stops at the first differing byte and is then moved back to the lead byte of its
        // UTF-8 character, so the caret points at a whole character.
        std::size_t first = 0;
        while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
        while (first > 0 && (static_cast<unsigned char>(a[first]) & 0xC0) == 0x80) --first;
        char label[16];
        std::snprintf(label, sizeof label, "row %2d ", r + 1);
        // The label plus "expected |" takes 17 characters, as do the actual prefix and the blank
        // lead before the caret. The caret therefore lands under the first differing character of
        // the actual row.
        report << label << "expected |" << a << "|\n"
               << "       actual   |" << b << "|\n"
               << "                 " << std::string(ColumnsBefore(b, first), ' ') << "^ column "
               << ColumnsBefore(b, first) + 1 << "\n";
    }
    return report.str();
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& screen) {
    const std::string actual = NormalisedScreen(screen);
    const fs::path golden = fs::path(kSourceDir) / "tests" / "e2e" / "golden" / (name + ".txt");
    const char* update = std::getenv("LUDRAKEN_UPDATE_GOLDEN");
    // Only the exact value "1" selects update mode; the golden is then written and the check
    // passes without any comparison.
    if (update != nullptr && std::string(update) == "1") {
        WriteWhole(golden, actual);
        return ::testing::AssertionSuccess() << "golden " << golden << " written";
    }
    bool found = false;
    const std::string expected = ReadWhole(golden, found);
    if (found && expected == actual) return ::testing::AssertionSuccess();

    // The actual screen is written both on a mismatch and when no golden exists, ready to inspect
    // or copy over the golden.
    const fs::path written = fs::path(kBinaryDir) / "e2e-actual" / (name + ".txt");
    WriteWhole(written, actual);
    if (!found) {
        return ::testing::AssertionFailure() << "no golden screen " << golden
                                             << " (run with LUDRAKEN_UPDATE_GOLDEN=1 to write it);"
                                             << " the screen, also in " << written << ":\n"
                                             << actual;
    }
    return ::testing::AssertionFailure()
           << "screen differs from " << golden << " (actual in " << written << "):\n"
           << ScreenDiff(expected, actual);
}
