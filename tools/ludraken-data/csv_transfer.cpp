#include "csv_transfer.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>

#include "csv_fields.h"
#include "csv_reader.h"
#include "import_warnings.h"
#include "installation.h"
#include "recman/record_manager.h"

namespace {

std::string Quoted(const std::string& field) {
    const bool needs = field.find_first_of(",\"\r\n") != std::string::npos ||
                       (!field.empty() && (field.front() == ' ' || field.back() == ' '));
    if (!needs) return field;
    std::string out = "\"";
    for (char c : field) {
        if (c == '"') out += '"';
        out += c;
    }
    return out + "\"";
}

// The numbers 0 .. count-1 in the key 0 order of the records they stand
// for, equal keys in their given order.
std::vector<std::uint32_t> KeyOrder(const TableDef& table, std::size_t count,
                                    const std::function<std::string(std::size_t)>& record_of) {
    const std::size_t key_size = table.spec.keys[0].length;
    std::string images;
    images.reserve(count * key_size);
    for (std::size_t i = 0; i < count; ++i) images += KeyZeroImage(table, record_of(i));
    std::vector<std::uint32_t> order(count);
    for (std::size_t i = 0; i < count; ++i) order[i] = static_cast<std::uint32_t>(i);
    std::stable_sort(order.begin(), order.end(), [&](std::uint32_t a, std::uint32_t b) {
        return std::memcmp(images.data() + a * key_size, images.data() + b * key_size, key_size) <
               0;
    });
    return order;
}

// Bytes of the stream read so far, of size, in percent; 0 when either is
// unknown.
int BytesPercent(std::streambuf* in, std::uint64_t size) {
    if (size == 0) return 0;
    const std::streamoff at = in->pubseekoff(0, std::ios::cur, std::ios::in);
    return at < 0 ? 0 : static_cast<int>(static_cast<std::uint64_t>(at) * 100 / size);
}

// One reading of the CSV text, from its start, into the table.
class CsvImport {
  public:
    CsvImport(const std::string& root, const TableDef& table, std::streambuf* csv,
              std::uint64_t size, char separator, ImportMode mode, const ImportOptions& options)
        : root_(root),
          table_(table),
          csv_(csv),
          size_(size),
          mode_(mode),
          options_(options),
          reader_{table, {csv, separator}},
          notes_(table),
          terminal_(::isatty(2) != 0),
          image_(table.spec.keys[0].length, '\0'),
          previous_(image_) {
        if (options_.sort.scratch_dir.empty()) {
            options_.sort.scratch_dir =
                std::filesystem::path(DataPath(root, table)).parent_path().string();
        }
    }

    // sort_all: sort every row, even those that come in key order. False
    // with order_broken set when the rows in key order that were being
    // written came to one out of order: the text must be read again, all
    // sorted.
    bool Run(bool sort_all, std::vector<std::string>& warnings, std::string& error) {
        RecordSorter sorter(table_, options_.sort);
        // The first run's worth of rows is gathered in memory: a file in key
        // order is then written as it is read on, any other is sorted.
        bool in_order = true;
        std::size_t line = 0;
        std::string read_error;
        bool stream = false;
        int shown = -1;
        while (!stream) {
            if (in_order && !sort_all && sorter.Full()) {
                stream = true;
                break;
            }
            if (!reader_.Next(record_, line, read_error)) break;
            notes_.Note(record_, line);
            KeyZeroImageInto(table_, record_.data(), image_.data());
            if (sorter.Count() > 0 && image_ < previous_) in_order = false;
            std::swap(image_, previous_);
            if (!sorter.Add(record_, line, error)) {
                EndProgress(shown);
                error += "; nothing was written";
                return false;
            }
            if (terminal_ && !in_order && sorter.Count() % 1024 == 1) {
                ShowProgress(std::string(table_.name) + " (reading to sort)",
                             BytesPercent(csv_, size_), shown);
            }
        }
        EndProgress(shown);
        if (!read_error.empty()) {
            error = read_error + "; nothing was written";
            return false;
        }
        if (sorter.Count() == 0) {
            error = "line " + std::to_string(reader_.rows.line) +
                    ": no records after the header; nothing was written";
            return false;
        }
        if (!sorter.Finish(error)) {
            error += "; nothing was written";
            return false;
        }
        std::size_t handed = 0;
        const std::size_t gathered = sorter.Count();
        RecordSource next = [&](std::string& r, std::size_t& l, std::string& e) {
            if (sorter.Next(r, l, e)) {
                ++handed;
                return true;
            }
            return stream && e.empty() && NextInOrder(r, l, e);
        };
        ProgressPercent percent = [&] {
            return stream ? BytesPercent(csv_, size_) : static_cast<int>(handed * 100 / gathered);
        };
        if (!WriteRecords(root_, table_, mode_, next, true, percent, error)) return false;
        warnings = notes_.Report(root_);
        return true;
    }

    bool order_broken = false;

  private:
    // The next row of a text whose rows have all come in key order so far:
    // false at its end, at a bad row (error set) or at the first row out of
    // order (order_broken and error set, so that the writing stops).
    bool NextInOrder(std::string& record, std::size_t& line, std::string& error) {
        if (!reader_.Next(record, line, error)) return false;
        KeyZeroImageInto(table_, record.data(), image_.data());
        if (image_ < previous_) {
            order_broken = true;
            error = "line " + std::to_string(line) + ": out of key order";
            return false;
        }
        std::swap(image_, previous_);
        notes_.Note(record, line);
        return true;
    }

    void EndProgress(int shown) const {
        if (shown >= 0 && shown != 100) std::fprintf(stderr, "\n");
    }

    const std::string& root_;
    const TableDef& table_;
    std::streambuf* const csv_;
    const std::uint64_t size_;
    const ImportMode mode_;
    ImportOptions options_;
    CsvRecords reader_;
    ImportWarnings notes_;
    const bool terminal_;
    std::string record_, image_, previous_;
};

}  // namespace

std::string CsvLine(const std::vector<std::string>& fields) {
    std::string line;
    for (const std::string& field : fields) line += (line.empty() ? "" : ",") + Quoted(field);
    return line;
}

bool ParseCsv(const TableDef& table, const std::string& csv, std::vector<std::string>& records,
              std::string& error) {
    std::stringbuf text(csv, std::ios::in);
    CsvRecords reader{table, {&text, DetectSeparator(&text)}};
    records.clear();
    error.clear();
    std::string record;
    std::size_t line = 0;
    while (reader.Next(record, line, error)) records.push_back(record);
    return error.empty();
}

bool ReplaceRecords(const std::string& root, const TableDef& table,
                    const std::vector<std::string>& records, std::string& error) {
    const std::vector<std::uint32_t> order =
        KeyOrder(table, records.size(), [&](std::size_t i) { return records[i]; });
    std::size_t n = 0;
    const RecordSource next = [&](std::string& record, std::size_t& line, std::string&) {
        if (n == records.size()) return false;
        line = n;
        record = records[order[n++]];
        return true;
    };
    const ProgressPercent percent = [&] {
        return records.empty() ? 100 : static_cast<int>(n * 100 / records.size());
    };
    return WriteRecords(root, table, ImportMode::kReplace, next, false, percent, error);
}

bool ImportCsv(const std::string& root, const TableDef& table, std::streambuf* csv,
               std::uint64_t size, ImportMode mode, const ImportOptions& options,
               std::vector<std::string>& warnings, std::string& error) {
    const char separator = DetectSeparator(csv);
    {
        CsvImport import(root, table, csv, size, separator, mode, options);
        if (import.Run(false, warnings, error)) return true;
        if (!import.order_broken) return false;
    }
    // The rows came in key order for longer than one run, and were being
    // written as they came, until one did not: that writing was rolled
    // back, and the text is read again to be sorted whole.
    if (csv->pubseekpos(0, std::ios::in) != 0) {
        error = "cannot read the file a second time to sort its rows; nothing was written";
        return false;
    }
    CsvImport sorted(root, table, csv, size, separator, mode, options);
    return sorted.Run(true, warnings, error);
}

bool ImportTable(const std::string& root, const TableDef& table, const std::string& csv_path,
                 ImportMode mode, std::vector<std::string>& warnings, std::string& error,
                 const ImportOptions& options) {
    // A directory, a FIFO or a device is refused before it is opened: a
    // FIFO would wait for a writer, and none of them is a CSV file that can
    // be read again from its start.
    struct stat st {};
    if (::stat(csv_path.c_str(), &st) != 0) {
        error = "cannot read " + csv_path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        error = csv_path + ": not a CSV file but " +
                (S_ISDIR(st.st_mode)    ? "a directory"
                 : S_ISFIFO(st.st_mode) ? "a FIFO"
                 : S_ISSOCK(st.st_mode) ? "a socket"
                                        : "a device") +
                "; nothing was written";
        return false;
    }
    std::filebuf in;
    if (in.open(csv_path, std::ios::in | std::ios::binary) == nullptr) {
        error = "cannot read " + csv_path + ": " + std::strerror(errno);
        return false;
    }
    if (!ImportCsv(root, table, &in, static_cast<std::uint64_t>(st.st_size), mode, options,
                   warnings, error)) {
        error = csv_path + ": " + error;
        return false;
    }
    return true;
}

bool ExportTable(const std::string& root, const TableDef& table, std::ostream& out,
                 std::string& error) {
    TableFile file;
    std::int16_t status = OpenTable(root, table, kOpenNormal, file);
    if (status != kRmOk) {
        error = DataPath(root, table) + ": cannot open it (" + StatusText(status) + ")";
        return false;
    }
    std::string header;
    for (const Column& col : table.columns)
        header += (header.empty() ? "" : ",") + std::string(col.name);
    out << header << "\n";
    char data[kRmMaxRecordLength];
    char key[256] = {};
    std::uint32_t length = sizeof data;
    for (status = RecordCall(kOpGetFirst, file.block, data, length, key, 255, 0);
         status == kRmOk && out;
         status = RecordCall(kOpGetNext, file.block, data, length, key, 255, 0)) {
        out << CsvLine(RecordToRow(table, std::string(data, length))) << "\n";
        length = sizeof data;
    }
    // Standard output is buffered: a full disk may show only when it is
    // flushed. The cause is taken before closing the file can change errno.
    errno = 0;
    const bool synced = out.rdbuf() != nullptr && out.rdbuf()->pubsync() == 0;
    const bool written = synced && out.good();
    const int write_errno = errno;
    CloseTable(file);
    if (!written) {
        error = std::string("cannot write the export: ") +
                (write_errno == 0 ? "the output failed" : std::strerror(write_errno));
        return false;
    }
    if (status != kRmEndOfFile) {
        error = "reading stopped: " + StatusText(status);
        return false;
    }
    return true;
}
