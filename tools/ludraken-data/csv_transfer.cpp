#include "csv_transfer.h"

#include <sys/stat.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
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

// What the first reading of a CSV file learns of its records.
struct CheckedFile {
    std::size_t count = 0;
    bool in_order = true;  // in key 0 order, as export writes them
};

// The first reading: every row checked, counted and noted for the warnings;
// false with the first bad row in error.
bool CheckEveryRow(const TableDef& table, std::streambuf* in, char separator, CheckedFile& checked,
                   ImportWarnings& warnings, std::string& error) {
    CsvRecords reader{table, {in, separator}};
    std::string record, image, previous;
    std::size_t line = 0;
    error.clear();
    while (reader.Next(record, line, error)) {
        image = KeyZeroImage(table, record);
        if (checked.count++ > 0 && image < previous) checked.in_order = false;
        std::swap(image, previous);
        warnings.Note(record, line);
    }
    if (error.empty() && checked.count == 0) {
        error = "line " + std::to_string(reader.rows.line) + ": no records after the header";
    }
    return error.empty();
}

// Rows out of key order are read into memory and written sorted.
bool WriteSorted(const std::string& root, const TableDef& table, CsvRecords& reader,
                 std::size_t count, ImportMode mode, std::string& error) {
    const std::size_t size = table.record_size;
    std::string records, record;
    std::vector<std::size_t> lines;
    records.reserve(count * size);
    lines.reserve(count);
    std::size_t line = 0;
    while (reader.Next(record, line, error)) {
        records += record;
        lines.push_back(line);
    }
    if (!error.empty() || lines.size() != count) {
        if (error.empty()) error = "the file changed while it was imported";
        error += "; nothing was written";
        return false;
    }
    const std::vector<std::uint32_t> order =
        KeyOrder(table, count, [&](std::size_t i) { return records.substr(i * size, size); });
    std::size_t n = 0;
    const RecordSource next = [&](std::string& r, std::size_t& l, std::string&) {
        if (n == count) return false;
        r.assign(records, order[n] * size, size);
        l = lines[order[n++]];
        return true;
    };
    return WriteRecords(root, table, mode, count, next, true, error);
}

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
    return WriteRecords(root, table, ImportMode::kReplace, records.size(), next, false, error);
}

bool ImportTable(const std::string& root, const TableDef& table, const std::string& csv_path,
                 ImportMode mode, std::vector<std::string>& warnings, std::string& error) {
    // A directory, a FIFO or a device is refused before it is opened: a
    // FIFO would wait for a writer, and none of them is a CSV file read twice.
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
    std::ifstream in(csv_path, std::ios::binary);
    if (!in) {
        error = "cannot read " + csv_path + ": " + std::strerror(errno);
        return false;
    }
    const char separator = DetectSeparator(in.rdbuf());
    CheckedFile checked;
    ImportWarnings notes(table);
    if (!CheckEveryRow(table, in.rdbuf(), separator, checked, notes, error)) {
        error = csv_path + ": " + error + "; nothing was written";
        return false;
    }
    in.clear();
    if (!in.seekg(0)) {
        error = "cannot read " + csv_path + " a second time";
        return false;
    }
    CsvRecords reader{table, {in.rdbuf(), separator}};
    bool ok = false;
    if (checked.in_order) {
        // Rows in key order (as export writes them) are written as they are
        // read, in constant memory.
        const RecordSource next = [&](std::string& r, std::size_t& l, std::string& e) {
            return reader.Next(r, l, e);
        };
        ok = WriteRecords(root, table, mode, checked.count, next, true, error);
    } else {
        ok = WriteSorted(root, table, reader, checked.count, mode, error);
    }
    if (!ok) {
        error = csv_path + ": " + error;
        return false;
    }
    warnings = notes.Report(root);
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
