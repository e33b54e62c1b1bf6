// The CSV reader on its own: rows past their limits are refused as soon as
// they pass them, in memory that does not grow with the text, and every
// usual line end ends a row.
#include <gtest/gtest.h>

#include <sstream>
#include <streambuf>
#include <string>
#include <vector>

#include "csv_reader.h"
#include "tables.h"

namespace {

// A text of a head followed by count copies of one byte, made as it is
// read, so that a test can offer gigabytes without holding them; counts
// the bytes taken.
class EndlessText : public std::streambuf {
  public:
    // The head is held, but the count copies of the fill byte are never stored, so a case can
    // offer a gigabyte without allocating it.
    EndlessText(std::string head, char fill, std::size_t count)
        : head_(std::move(head)), fill_(fill), count_(count) {}

    // Counts only bytes consumed through uflow; a peek through underflow adds nothing, so the
    // total shows how far the reader really got.
    std::size_t taken() const { return taken_; }

  protected:
    // No get area: every byte goes through these two.
    int_type underflow() override {
        // Peeks at position at_ without moving it: the head's bytes come first, then the fill byte
        // until head size plus count, then end of file. With head "estate" and count
        // 1,000,000,000, positions 0 to 5 give the head and 6 onwards give 'x'.
        if (at_ < head_.size()) return traits_type::to_int_type(head_[at_]);
        if (at_ < head_.size() + count_) return traits_type::to_int_type(fill_);
        return traits_type::eof();
    }
    // Moves on only when a byte was there, so repeated reads at the end never raise taken.
    int_type uflow() override {
        const int_type c = underflow();
        if (c != traits_type::eof()) {
            ++at_;
            ++taken_;
        }
        return c;
    }

  private:
    std::string head_;
    char fill_;
    std::size_t count_;
    std::size_t at_ = 0, taken_ = 0;
};

const char kHeader[] = "estate,unit,date,series,amount,state\n";

TEST(CsvRows, AnOverlongRowIsRefusedWhereItPassesTheLimit) {
    const TableDef& receipts = *FindTable("receipts");
    const struct {
        const char* what;
        std::string head;
        char fill;
        std::size_t count;
        const char* message;
    } cases[] = {
        {"20,000,000 commas", std::string(kHeader) + "1,1,2024-01-01,1,1.00,P\n", ',', 20'000'000,
         "line 3: the row is longer than 65536 bytes"},
        {"a quoted field of 200 MB", std::string(kHeader) + "1,1,2024-01-01,1,1.00,\"", 'a',
         200'000'000,
         "line 2: the row is longer than 65536 bytes; no row of a table is that "
         "long (is a quote not closed?)"},
        {"a header of 1 GB", "estate", 'x', 1'000'000'000, "line 1: the row is longer"},
    };
    for (const auto& c : cases) {
        EndlessText text(c.head, c.fill, c.count);
        CsvRecords reader{receipts, {&text, ','}};
        std::string record, error;
        std::size_t line = 0;
        // Runs until Next reports no more records; only the error left afterwards is checked.
        while (reader.Next(record, line, error)) {
        }
        EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        // Past the head, at most the limit plus one byte may be taken, so the refusal happens as
        // soon as the limit is passed rather than after reading the whole row.
        EXPECT_LE(text.taken(), c.head.size() + kMaxCsvRowBytes + 1) << c.what;
    }
}

TEST(CsvRows, RowsUpToTheLimitAreRead) {
    // One size just under, one at and one over the limit: a row of exactly the limit is read, one
    // byte more is refused.
    for (const std::size_t size : {kMaxCsvRowBytes - 1, kMaxCsvRowBytes, kMaxCsvRowBytes + 1}) {
        // One field of size bytes, then a second row; the line end does not
        // count.
        std::stringbuf text(std::string(size, 'a') + "\r\nb\n");
        CsvRows rows{&text};
        std::vector<std::string> fields;
        std::size_t line = 0;
        std::string error;
        const bool read = rows.Next(fields, line, error);
        EXPECT_EQ(read, size <= kMaxCsvRowBytes) << size << ": " << error;
        if (!read) continue;
        EXPECT_EQ(fields, std::vector<std::string>{std::string(size, 'a')});
        ASSERT_TRUE(rows.Next(fields, line, error));
        EXPECT_EQ(line, 2u);
    }
}

TEST(CsvRows, FieldsPastTheTablesColumnsAreCountedNotKept) {
    const TableDef& owners = *FindTable("owners");
    const struct {
        const char* what;
        std::string csv;
        const char* message;  // empty: read whole
    } cases[] = {
        {"a column too many", "code,name\n1,Puig,x\n", "line 2, column 3: 3 columns, 2 expected"},
        {"ten thousand columns", "code,name\n1,Puig" + std::string(9998, ',') + "\n",
         "line 2, column 3: 10000 columns, 2 expected"},
        {"a header with a column too many", "code,name,x\n1,Puig\n",
         "line 1: the header must be code,name"},
        {"a quoted column too many", "code,name\n1,Puig,\"a,\"\"b\"\"\"\n",
         "line 2, column 3: 3 columns, 2 expected"},
        {"exactly the columns", "code,name\n1,Puig\n", ""},
    };
    for (const auto& c : cases) {
        std::stringbuf text(c.csv);
        CsvRecords reader{owners, {&text, ','}};
        std::string record, error;
        std::size_t line = 0;
        while (reader.Next(record, line, error)) {
        }
        if (*c.message == '\0') {
            EXPECT_EQ(error, "") << c.what;
        } else {
            EXPECT_NE(error.find(c.message), std::string::npos) << c.what << ": " << error;
        }
        // Even with 10,000 columns in a row, the reader's public fields hold no more than the
        // table's columns; extra fields only raise the count given in the message.
        EXPECT_LE(reader.fields.size(), owners.columns.size()) << c.what;
    }
}

TEST(CsvRows, EveryUsualLineEndEndsARow) {
    const struct {
        const char* what;
        std::string csv;
    } cases[] = {
        {"LF", "a,b\n1,2\n"},
        {"CR LF", "a,b\r\n1,2\r\n"},
        {"lone CR", "a,b\r1,2\r"},
        {"a lone CR at the end only", "a,b\n1,2\r"},
        {"no line end at the end", "a,b\n1,2"},
        {"a blank line of CR LF between", "a,b\r\n\r\n1,2\r\n"},
    };
    for (const auto& c : cases) {
        std::stringbuf text(c.csv);
        CsvRows rows{&text};
        std::vector<std::vector<std::string>> read;
        std::vector<std::string> fields;
        std::size_t line = 0;
        std::string error;
        while (rows.Next(fields, line, error)) read.push_back(fields);
        EXPECT_EQ(error, "") << c.what;
        // Every case must give the same two rows: CR LF is one line end, not two, and neither the
        // blank CR LF line nor a CR at the very end adds a row.
        const std::vector<std::vector<std::string>> expected = {{"a", "b"}, {"1", "2"}};
        EXPECT_EQ(read, expected) << c.what;
    }
}

}  // namespace
