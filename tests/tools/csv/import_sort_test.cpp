// Imports through the tool's library with runs shrunk to a few dozen rows:
// rows out of key order are sorted on disk in runs and merged, equal keys in
// their given order; a bad row or a failing scratch file writes nothing and
// leaves nothing behind; a file is read once.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <random>
#include <sstream>
#include <streambuf>
#include <string>
#include <tuple>
#include <vector>

#include "csv_transfer.h"
#include "installation.h"
#include "support/scratch_dir.h"

namespace {

namespace fs = std::filesystem;
using test_support::ScratchDir;

const char kHeader[] = "estate,unit,date,series,amount,state\n";

// A run of the tests' size: 40 receipts (key image, line and record).
constexpr std::size_t kSmallRun = 40 * (9 + 8 + 44 + 4);

struct Row {
    int estate, unit, month, series;
    std::string text;  // as export writes it
};

// count receipts over 36 keys, so that every key comes many times; the
// amount (the row's number in cents) tells the rows apart.
std::vector<Row> Receipts(int count) {
    std::vector<Row> rows;
    for (int i = 0; i < count; ++i) {
        Row r{1 + i % 3, 1 + i / 3 % 2, 1 + i / 6 % 3, i / 18 % 2, ""};
        char text[80];
        std::snprintf(text, sizeof text, "%d,%d,2024-%02d-01,%d,%d.%02d,P\n", r.estate, r.unit,
                      r.month, r.series, i / 100, i % 100);
        r.text = text;
        rows.push_back(r);
    }
    return rows;
}

bool KeyLess(const Row& a, const Row& b) {
    return std::tie(a.estate, a.unit, a.month, a.series) <
           std::tie(b.estate, b.unit, b.month, b.series);
}

std::string Csv(const std::vector<Row>& rows) {
    std::string csv = kHeader;
    for (const Row& r : rows) csv += r.text;
    return csv;
}

// What export gives after importing rows: sorted by key, equal keys in the
// order of the file.
std::string Sorted(std::vector<Row> rows) {
    std::stable_sort(rows.begin(), rows.end(), KeyLess);
    return Csv(rows);
}

std::vector<Row> Shuffled(std::vector<Row> rows) {
    std::mt19937 random(7);
    std::shuffle(rows.begin(), rows.end(), random);
    return rows;
}

// Every file of a directory with its bytes.
std::map<std::string, std::string> Files(const fs::path& dir) {
    std::map<std::string, std::string> files;
    for (const auto& entry : fs::directory_iterator(dir)) {
        std::ifstream in(entry.path(), std::ios::binary);
        files[entry.path().filename().string()] =
            std::string(std::istreambuf_iterator<char>(in), {});
    }
    return files;
}

// CSV text handed out one byte at a time (no get area), counting the bytes
// taken, so that a test sees how often the text is read.
class CountedText : public std::streambuf {
  public:
    explicit CountedText(std::string text) : text_(std::move(text)) {}
    std::size_t taken() const { return taken_; }

  protected:
    int_type underflow() override {
        return at_ < text_.size() ? traits_type::to_int_type(text_[at_]) : traits_type::eof();
    }
    int_type uflow() override {
        const int_type c = underflow();
        if (c != traits_type::eof()) {
            ++at_;
            ++taken_;
        }
        return c;
    }
    pos_type seekpos(pos_type pos, std::ios_base::openmode) override {
        if (pos < 0 || static_cast<std::size_t>(pos) > text_.size()) return pos_type(-1);
        at_ = static_cast<std::size_t>(pos);
        return pos;
    }
    pos_type seekoff(off_type off, std::ios_base::seekdir dir,
                     std::ios_base::openmode mode) override {
        if (dir != std::ios_base::cur) return pos_type(-1);
        return seekpos(pos_type(static_cast<off_type>(at_) + off), mode);
    }

  private:
    std::string text_;
    std::size_t at_ = 0, taken_ = 0;
};

class ImportSort : public testing::Test {
  protected:
    // A fresh installation for each import; its data directory.
    std::string NewRoot() {
        const std::string root = dir_ / ("G" + std::to_string(++roots_));
        std::string error;
        EXPECT_TRUE(InitInstallation(root, error)) << error;
        UseInstallationData(root);
        return root;
    }

    static std::string Export(const std::string& root) {
        std::ostringstream out;
        std::string error;
        EXPECT_TRUE(ExportTable(root, *FindTable("receipts"), out, error)) << error;
        return out.str();
    }

    bool Import(const std::string& root, const std::string& csv, const ImportOptions& options,
                std::string& error) {
        const std::string path = dir_.Write("import.csv", csv);
        std::vector<std::string> warnings;
        return ImportTable(root, *FindTable("receipts"), path, ImportMode::kReplace, warnings,
                           error, options);
    }

    // An installation holding 30 receipts already, what it exports and the
    // bytes of its data directory, and an empty scratch directory: what a
    // failed import must leave exactly as it was.
    struct Imported {
        std::string root, records, scratch;
        std::map<std::string, std::string> files;
    };
    Imported ImportedBefore() {
        Imported before;
        before.root = NewRoot();
        std::string error;
        EXPECT_TRUE(Import(before.root, Csv(Receipts(30)), {}, error)) << error;
        before.records = Export(before.root);
        before.files = Files(before.root + "/DADES");
        before.scratch = dir_.MakeDir("scratch");
        return before;
    }

    static ImportOptions SmallRuns(std::size_t merge_width, const std::string& scratch) {
        ImportOptions options;
        options.sort.run_bytes = kSmallRun;
        options.sort.merge_width = merge_width;
        options.sort.scratch_dir = scratch;
        return options;
    }

    ScratchDir dir_;
    int roots_ = 0;
};

TEST_F(ImportSort, RowsOutOfOrderComeOutSortedWithEqualKeysInTheirOrder) {
    const std::vector<Row> rows = Receipts(600);
    std::vector<Row> late = rows;
    std::stable_sort(late.begin(), late.end(), KeyLess);
    late.push_back(late.front());  // in key order for 600 rows, then not
    const std::string scratch = dir_.MakeDir("scratch");
    const struct {
        const char* what;
        std::vector<Row> rows;
        ImportOptions options;
    } cases[] = {
        {"shuffled, in one run in memory", Shuffled(rows), {}},
        {"shuffled, 15 runs merged at once", Shuffled(rows), SmallRuns(64, scratch)},
        {"shuffled, 15 runs merged two at a time", Shuffled(rows), SmallRuns(2, scratch)},
        {"reversed, 15 runs merged three at a time", std::vector<Row>(rows.rbegin(), rows.rend()),
         SmallRuns(3, scratch)},
        {"in order for many runs, then a row out of order", late, SmallRuns(4, scratch)},
    };
    for (const auto& c : cases) {
        const std::string root = NewRoot();
        std::string error;
        EXPECT_TRUE(Import(root, Csv(c.rows), c.options, error)) << c.what << ": " << error;
        EXPECT_EQ(Export(root), Sorted(c.rows)) << c.what;
        EXPECT_TRUE(fs::is_empty(scratch)) << c.what;
    }
}

TEST_F(ImportSort, ABadRowOrAFailingScratchFileWritesNothingAndLeavesNothing) {
    const Imported old = ImportedBefore();
    const std::string& root = old.root;
    const std::string& scratch = old.scratch;
    std::string error;
    const std::string shuffled = Csv(Shuffled(Receipts(600)));
    const struct {
        const char* what;
        std::string csv;
        ImportOptions options;
        std::string message;
    } cases[] = {
        {"a bad date after 14 runs", shuffled + "1,1,2024-02-30,1,1.00,P\n", SmallRuns(3, scratch),
         "line 602, column 3 (date): day 30 is out of range"},
        {"a bad row after the merge width's runs", shuffled + "1,1\n", SmallRuns(2, scratch),
         "line 602, column 3: 2 columns, 6 expected"},
        {"runs in a directory that does not exist", shuffled,
         SmallRuns(64, dir_ / "no-such-directory"),
         "cannot make a scratch file in " + (dir_ / "no-such-directory") + " to sort the rows"},
    };
    for (const auto& c : cases) {
        EXPECT_FALSE(Import(root, c.csv, c.options, error)) << c.what;
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        EXPECT_NE(error.find("; nothing was written"), std::string::npos)
            << c.what << ": " << error;
        EXPECT_TRUE(fs::is_empty(scratch)) << c.what;
        EXPECT_TRUE(Files(root + "/DADES") == old.files) << c.what;
    }
    EXPECT_EQ(Export(root), old.records);
}

// A disk that fills while the runs are written: the file size limit makes
// the scratch file's writes fail as a full disk would, in a child process.
TEST_F(ImportSort, AFullDiskWhileSortingIsReportedAndWritesNothing) {
    const Imported old = ImportedBefore();
    const std::string& root = old.root;
    const std::string& scratch = old.scratch;
    std::string error;
    const std::string path = dir_.Write("import.csv", Csv(Shuffled(Receipts(600))));
    int pipe_fds[2];
    ASSERT_EQ(::pipe(pipe_fds), 0);
    const pid_t pid = ::fork();
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        ::close(pipe_fds[0]);
        ::signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{8192, 8192};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        std::vector<std::string> warnings;
        std::string child_error;
        const bool ok = ImportTable(root, *FindTable("receipts"), path, ImportMode::kReplace,
                                    warnings, child_error, SmallRuns(64, scratch));
        const std::string answer = ok ? "ok" : child_error;
        const ssize_t written = ::write(pipe_fds[1], answer.data(), answer.size());
        ::_exit(written == static_cast<ssize_t>(answer.size()) ? 0 : 1);
    }
    ::close(pipe_fds[1]);
    std::string answer;
    char buffer[512];
    for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) > 0;) answer.append(buffer, n);
    ::close(pipe_fds[0]);
    int status = 0;
    ASSERT_EQ(::waitpid(pid, &status, 0), pid);
    EXPECT_NE(answer.find("cannot write the rows being sorted to a scratch file in " + scratch),
              std::string::npos)
        << answer;
    EXPECT_NE(answer.find("; nothing was written"), std::string::npos) << answer;
    EXPECT_TRUE(fs::is_empty(scratch));
    EXPECT_TRUE(Files(root + "/DADES") == old.files);
    EXPECT_EQ(Export(root), old.records);
}

// The text is read once, in key order or not: besides the first line, read
// twice to find the separator, no byte is taken twice.
TEST_F(ImportSort, TheFileIsReadOnce) {
    const std::vector<Row> rows = Receipts(600);
    std::vector<Row> in_order = rows;
    std::stable_sort(in_order.begin(), in_order.end(), KeyLess);
    const struct {
        const char* what;
        std::vector<Row> rows;
    } cases[] = {
        {"rows in key order, written as they are read", in_order},
        {"shuffled rows, sorted in runs", Shuffled(rows)},
    };
    for (const auto& c : cases) {
        const std::string root = NewRoot();
        CountedText text(Csv(c.rows));
        std::vector<std::string> warnings;
        std::string error;
        EXPECT_TRUE(ImportCsv(root, *FindTable("receipts"), &text, 0, ImportMode::kReplace,
                              SmallRuns(64, dir_.path().string()), warnings, error))
            << c.what << ": " << error;
        EXPECT_LE(text.taken(), Csv(c.rows).size() + sizeof kHeader) << c.what;
        EXPECT_EQ(Export(root), Sorted(c.rows)) << c.what;
    }
}

}  // namespace
