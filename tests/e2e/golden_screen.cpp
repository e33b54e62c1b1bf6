#include "e2e/golden_screen.h"

#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>
#include <vector>

namespace fs = std::filesystem;

namespace {

const std::string kBinaryDir = LUDRAKEN_BINARY_DIR;
const std::string kSourceDir = LUDRAKEN_SOURCE_DIR;
constexpr int kRows = 25;

std::vector<std::string> SplitRows(const std::string& screen) {
    std::vector<std::string> rows;
    std::size_t start = 0;
    while (start <= screen.size()) {
        std::size_t end = screen.find('\n', start);
        if (end == std::string::npos) end = screen.size();
        rows.push_back(screen.substr(start, end - start));
        start = end + 1;
    }
    return rows;
}

// Columns of a UTF-8 row up to a byte offset (one per character).
std::size_t ColumnsBefore(const std::string& row, std::size_t byte) {
    std::size_t columns = 0;
    for (std::size_t i = 0; i < byte && i < row.size(); ++i) {
        if ((static_cast<unsigned char>(row[i]) & 0xC0) != 0x80) ++columns;
    }
    return columns;
}

std::string ReadWhole(const fs::path& path, bool& found) {
    std::ifstream in(path, std::ios::binary);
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

struct DemoInstallation {
    std::string root;
    DemoInstallation() {
        const fs::path dir =
            fs::temp_directory_path() / ("ludraken-golden-e2e-" + std::to_string(::getpid()));
        const std::string command = ShellQuote(kBinaryDir + "/ludraken-data") + " demo " +
                                    ShellQuote(dir.string()) + " --seed " + kDemoSeed +
                                    " >/dev/null 2>&1";
        if (std::system(command.c_str()) == 0) root = dir.string();
    }
    ~DemoInstallation() {
        if (root.empty()) return;
        std::error_code ignored;
        fs::remove_all(root, ignored);
    }
};

}  // namespace

const std::string& SharedDemoRoot() {
    static const DemoInstallation demo;
    return demo.root;
}

bool StartOnDemo(TmuxSession& tmux, const std::string& terminal_name, const std::string& language,
                 const std::string& work_date) {
    const std::string& root = SharedDemoRoot();
    return !root.empty() && StartOnInstallation(tmux, root, terminal_name, language, work_date);
}

bool StartOnInstallation(TmuxSession& tmux, const std::string& root,
                         const std::string& terminal_name, const std::string& language,
                         const std::string& work_date) {
    const fs::path terminal = fs::path(root) / ("TERM-" + terminal_name);
    std::error_code ignored;
    fs::remove_all(terminal, ignored);  // a fresh calculator tape every time
    const std::string write_terminal = ShellQuote(kBinaryDir + "/ludraken-data") + " terminal " +
                                       ShellQuote(terminal.string()) + " " + language +
                                       " >/dev/null 2>&1";
    if (std::system(write_terminal.c_str()) != 0) return false;

    // The tool writes today's date as the working date; the screens here
    // need a fixed one.
    bool found = false;
    std::string settings = ReadWhole(terminal / "VeskTerm.ini", found);
    const std::size_t at = settings.find("Data=");
    if (!found || at == std::string::npos) return false;
    settings.replace(at + 5, settings.find('\r', at) - at - 5, work_date);
    WriteWhole(terminal / "VeskTerm.ini", settings);

    // The terminal modes are read before and after the run, and the pane
    // stays alive after it, so that what the program leaves can be seen.
    const std::string modes = ShellQuote((terminal / "stty-").string());
    return tmux.Start("stty -g > " + modes + "before; NUVROOT=" + ShellQuote(root + "/") +
                      " NUVTMP=" + ShellQuote(terminal.string() + "/") + " " +
                      ShellQuote(kBinaryDir + "/ludraken") + " 2>/dev/null; stty -g > " + modes +
                      "after; if cmp -s " + modes + "before " + modes + "after; then echo " +
                      kModesSame + "; else echo " + kModesDiffer + "; fi; exec sleep 60");
}

std::string SettledCapture(TmuxSession& tmux, bool with_attributes, int timeout_ms) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    std::string last = tmux.Capture(with_attributes);
    for (;;) {
        std::this_thread::sleep_for(std::chrono::milliseconds(30));
        std::string next = tmux.Capture(with_attributes);
        if (next == last || std::chrono::steady_clock::now() > deadline) return next;
        last = std::move(next);
    }
}

std::string WaitForScreen(TmuxSession& tmux, const std::string& text, int timeout_ms) {
    if (!tmux.WaitFor(text, timeout_ms)) return "";
    return SettledCapture(tmux);
}

std::string WaitUntilScreen(TmuxSession& tmux,
                            const std::function<bool(const std::string&)>& condition,
                            int timeout_ms) {
    const auto deadline =
        std::chrono::steady_clock::now() + std::chrono::milliseconds(SlackMs(timeout_ms));
    do {
        if (condition(tmux.Capture())) {
            std::string settled = SettledCapture(tmux);
            if (condition(settled)) return settled;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    } while (std::chrono::steady_clock::now() < deadline);
    return "";
}

std::string NormalisedScreen(const std::string& captured) {
    std::vector<std::string> rows = SplitRows(captured);
    rows.resize(kRows);
    std::string screen;
    for (std::string& row : rows) {
        row.erase(row.find_last_not_of(' ') + 1);
        screen += row + "\n";
    }
    return screen;
}

std::string ScreenDiff(const std::string& expected, const std::string& actual) {
    const std::vector<std::string> want = SplitRows(NormalisedScreen(expected));
    const std::vector<std::string> got = SplitRows(NormalisedScreen(actual));
    std::ostringstream report;
    for (int r = 0; r < kRows; ++r) {
        const std::string& a = want[static_cast<std::size_t>(r)];
        const std::string& b = got[static_cast<std::size_t>(r)];
        if (a == b) continue;
        std::size_t first = 0;
        while (first < a.size() && first < b.size() && a[first] == b[first]) ++first;
        while (first > 0 && (static_cast<unsigned char>(a[first]) & 0xC0) == 0x80) --first;
        char label[16];
        std::snprintf(label, sizeof label, "row %2d ", r + 1);
        report << label << "expected |" << a << "|\n"
               << "       actual   |" << b << "|\n"
               << "                 " << std::string(ColumnsBefore(b, first), ' ') << "^ column "
               << ColumnsBefore(b, first) + 1 << "\n";
    }
    return report.str();
}

std::string ScreenRow(const std::string& screen, int row) {
    const std::vector<std::string> rows = SplitRows(screen);
    return row >= 1 && row <= static_cast<int>(rows.size())
               ? rows[static_cast<std::size_t>(row - 1)]
               : "";
}

::testing::AssertionResult MatchesGolden(const std::string& name, const std::string& screen) {
    const std::string actual = NormalisedScreen(screen);
    const fs::path golden = fs::path(kSourceDir) / "tests" / "e2e" / "golden" / (name + ".txt");
    const char* update = std::getenv("LUDRAKEN_UPDATE_GOLDEN");
    if (update != nullptr && std::string(update) == "1") {
        WriteWhole(golden, actual);
        return ::testing::AssertionSuccess() << "golden " << golden << " written";
    }
    bool found = false;
    const std::string expected = ReadWhole(golden, found);
    if (found && expected == actual) return ::testing::AssertionSuccess();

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
