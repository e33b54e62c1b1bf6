#include "csv_transfer.h"

#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <functional>
#include <sstream>

#include "code_page.h"
#include "format/packed_digits.h"
#include "installation.h"
#include "recman/record_manager.h"

namespace {

bool AllDigits(const std::string& text, std::size_t min, std::size_t max) {
    if (text.size() < min || text.size() > max) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

std::string ZeroPadded(const std::string& digits, std::size_t width) {
    return std::string(width - digits.size(), '0') + digits;
}

bool ValidDate(int y, int m, int d) {
    static const int days[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (y < 1 || m < 1 || m > 12 || d < 1) return false;
    const bool leap = (y % 4 == 0 && y % 100 != 0) || y % 400 == 0;
    return d <= days[m - 1] + (m == 2 && leap ? 1 : 0);
}

// Euros with an optional "-" and up to two decimals after a ".".
bool ParseAmount(const std::string& text, std::int32_t& hundredths) {
    std::string digits = text;
    bool negative = false;
    if (!digits.empty() && digits[0] == '-') {
        negative = true;
        digits.erase(0, 1);
    }
    std::string whole = digits, cents;
    const std::size_t dot = digits.find('.');
    if (dot != std::string::npos) {
        whole = digits.substr(0, dot);
        cents = digits.substr(dot + 1);
    }
    if (!AllDigits(whole, 1, 10) || (dot != std::string::npos && !AllDigits(cents, 1, 2))) {
        return false;
    }
    cents.resize(2, '0');
    const long long value = std::stoll(whole) * 100 + std::stoll(cents);
    if (value > 2147483647LL + (negative ? 1 : 0)) return false;
    hundredths = static_cast<std::int32_t>(negative ? -value : value);
    return true;
}

std::string FormatAmountText(std::int32_t hundredths) {
    const long long v = hundredths;
    const long long a = v < 0 ? -v : v;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", v < 0 ? "-" : "", a / 100, a % 100);
    return text;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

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

void Progress(const char* what, std::size_t done, std::size_t total, int& shown) {
    if (total == 0) return;
    const int percent = static_cast<int>(done * 100 / total);
    if (percent == shown) return;
    shown = percent;
    const int width = 40, filled = percent * width / 100;
    std::fprintf(stderr, "\r%s [%s%s] %3d%%", what, std::string(filled, '#').c_str(),
                 std::string(width - filled, ' ').c_str(), percent);
    if (done == total) std::fprintf(stderr, "\n");
}

std::int16_t Call(TableFile& file, std::int16_t op, std::string* record = nullptr) {
    char data[kRmMaxRecordLength];
    char key[256] = {};
    std::uint32_t length = sizeof data;
    const bool writes = op == kOpInsert || op == kOpUpdate;
    if (record != nullptr && writes) {
        std::memcpy(data, record->data(), record->size());
        length = static_cast<std::uint32_t>(record->size());
    }
    const std::int16_t status = RecordCall(op, file.block, data, length, key, 255, 0);
    if (record != nullptr && !writes && (status == 0 || status == kRmDataBufferTooShort)) {
        record->assign(data, length);
    }
    return status;
}

}  // namespace

bool RowToRecord(const TableDef& table, const std::vector<std::string>& fields, std::string& record,
                 std::size_t& bad_column, std::string& reason) {
    record.assign(table.record_size, ' ');
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& col = table.columns[i];
        const std::string& field = fields[i];
        bad_column = i + 1;
        switch (col.kind) {
            case ColumnKind::kCode:
                if (!AllDigits(field, 1, 4)) {
                    reason = "a code is a number of 1 to 4 digits";
                    return false;
                }
                record.replace(col.offset, col.size, PackDigits(ZeroPadded(field, 4)));
                break;
            case ColumnKind::kSeries:
                if (!AllDigits(field, 1, 2)) {
                    reason = "a series is a number from 0 to 99";
                    return false;
                }
                record.replace(col.offset, col.size, PackDigits(ZeroPadded(field, 2)));
                break;
            case ColumnKind::kDate: {
                if (field.empty()) {
                    record.replace(col.offset, col.size, std::string(col.size, '\0'));
                    break;
                }
                if (field.size() != 10 || field[4] != '-' || field[7] != '-' ||
                    !AllDigits(field.substr(0, 4) + field.substr(5, 2) + field.substr(8, 2), 8,
                               8) ||
                    !ValidDate(std::stoi(field.substr(0, 4)), std::stoi(field.substr(5, 2)),
                               std::stoi(field.substr(8, 2)))) {
                    reason = "a date is YYYY-MM-DD";
                    return false;
                }
                record.replace(
                    col.offset, col.size,
                    PackDigits(field.substr(0, 4) + field.substr(5, 2) + field.substr(8, 2)));
                break;
            }
            case ColumnKind::kAmount: {
                std::int32_t hundredths = 0;
                if (!ParseAmount(field, hundredths)) {
                    reason = "an amount is euros with at most 2 decimals after a \".\"";
                    return false;
                }
                for (std::size_t b = 0; b < 4; ++b) {
                    record[col.offset + b] = static_cast<char>(
                        (static_cast<std::uint32_t>(hundredths) >> (8 * b)) & 0xFF);
                }
                break;
            }
            case ColumnKind::kText:
            case ColumnKind::kChar: {
                std::string text;
                std::size_t bad = 0;
                if (!Utf8ToCp850(field, text, bad)) {
                    reason = "character at byte " + std::to_string(bad + 1) +
                             " has no code page 850 form";
                    return false;
                }
                if (text.size() > col.size) {
                    reason = "text longer than " + std::to_string(col.size) + " characters";
                    return false;
                }
                record.replace(col.offset, text.size(), text);
                break;
            }
        }
    }
    return true;
}

std::vector<std::string> RecordToRow(const TableDef& table, const std::string& record) {
    std::vector<std::string> row;
    for (const Column& col : table.columns) {
        const std::string bytes = record.substr(col.offset, col.size);
        switch (col.kind) {
            case ColumnKind::kCode:
            case ColumnKind::kSeries: {
                std::string digits = UnpackDigits(bytes);
                const std::size_t first = digits.find_first_not_of('0');
                row.push_back(first == std::string::npos ? "0" : digits.substr(first));
                break;
            }
            case ColumnKind::kDate: {
                if (bytes == std::string(4, '\0')) {
                    row.emplace_back();
                    break;
                }
                const std::string d = UnpackDigits(bytes);
                row.push_back(d.substr(0, 4) + "-" + d.substr(4, 2) + "-" + d.substr(6, 2));
                break;
            }
            case ColumnKind::kAmount: {
                std::uint32_t v = 0;
                for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(bytes[b]);
                row.push_back(FormatAmountText(static_cast<std::int32_t>(v)));
                break;
            }
            case ColumnKind::kText:
            case ColumnKind::kChar:
                row.push_back(Cp850ToUtf8(Trimmed(bytes)));
                break;
        }
    }
    return row;
}

namespace {

// The rows of a CSV text read one at a time from a stream, so that a file of
// any size is read in constant memory. Blank lines are skipped.
struct CsvRows {
    std::streambuf* in;
    std::size_t line = 1;
    bool started = false;

    // The next row and the line it starts on; false at the end of the text
    // (error empty) or when a quoted field is not closed (error set).
    bool Next(std::vector<std::string>& fields, std::size_t& row_line, std::string& error) {
        using Traits = std::char_traits<char>;
        if (!started) {
            started = true;
            // A byte order mark, as some spreadsheets write it, is no part of the
            // header.
            static const char bom[] = "\xEF\xBB\xBF";
            std::size_t matched = 0;
            while (matched < 3 && in->sgetc() == Traits::to_int_type(bom[matched])) {
                in->sbumpc();
                ++matched;
            }
            if (matched != 0 && matched != 3) {
                error = "line 1, column 1: the text is not UTF-8";
                return false;
            }
        }
        for (;;) {
            row_line = line;
            fields.assign(1, std::string());
            bool quoted = false, any = false;
            for (int c = in->sbumpc(); c != Traits::eof(); c = in->sbumpc()) {
                any = true;
                if (quoted) {
                    if (c == '"' && in->sgetc() == '"') {
                        fields.back() += '"';
                        in->sbumpc();
                    } else if (c == '"') {
                        quoted = false;
                    } else {
                        if (c == '\n') ++line;
                        fields.back() += static_cast<char>(c);
                    }
                    continue;
                }
                if (c == '"' && fields.back().empty()) {
                    quoted = true;
                } else if (c == ',') {
                    fields.emplace_back();
                } else if (c == '\r' && in->sgetc() == '\n') {
                    in->sbumpc();
                    break;
                } else if (c == '\n') {
                    break;
                } else {
                    fields.back() += static_cast<char>(c);
                }
            }
            if (quoted) {
                error = "line " + std::to_string(row_line) + ", column " +
                        std::to_string(fields.size()) + ": a quoted field is not closed";
                return false;
            }
            if (!any) return false;
            ++line;
            if (fields.size() == 1 && fields[0].empty()) continue;  // blank line
            return true;
        }
    }
};

// The records of a table's CSV text: the header row first, then one record
// a row.
struct CsvRecords {
    const TableDef& table;
    CsvRows rows;
    bool header_read = false;
    std::vector<std::string> fields = {};

    // The next record and its line; false at the end (error empty) or at the
    // first bad row (error "line L, column C: reason").
    bool Next(std::string& record, std::size_t& line, std::string& error) {
        const std::size_t columns = table.columns.size();
        if (!header_read) {
            if (!rows.Next(fields, line, error)) {
                if (error.empty()) error = "line 1: the file is empty: no header row";
                return false;
            }
            header_read = true;
            bool same = fields.size() == columns;
            for (std::size_t i = 0; same && i < columns; ++i)
                same = fields[i] == table.columns[i].name;
            if (!same) {
                std::string expected;
                for (const Column& col : table.columns) {
                    expected += (expected.empty() ? "" : ",") + std::string(col.name);
                }
                error = "line " + std::to_string(line) + ": the header must be " + expected;
                return false;
            }
        }
        if (!rows.Next(fields, line, error)) return false;
        if (fields.size() != columns) {
            // The first column too many, or the first one missing.
            error = "line " + std::to_string(line) + ", column " +
                    std::to_string(std::min(fields.size(), columns) + 1) + ": " +
                    std::to_string(fields.size()) + " columns, " + std::to_string(columns) +
                    " expected";
            return false;
        }
        std::string reason;
        std::size_t column = 0;
        if (!RowToRecord(table, fields, record, column, reason)) {
            error = "line " + std::to_string(line) + ", column " + std::to_string(column) + " (" +
                    table.columns[column - 1].name + "): " + reason;
            return false;
        }
        return true;
    }
};

// The order of key 0 as bytes that compare as the record manager orders it.
std::string KeyZeroImage(const TableDef& table, const std::string& record) {
    const KeySpec& key = table.spec.keys[0];
    return SortImage(table.spec, key, RecordKey(key, record.data()));
}

// Hands the records to write one at a time, in key 0 order: false at the
// end (error empty) or on a failure (error set).
using RecordSource =
    std::function<bool(std::string& record, std::size_t& line, std::string& error)>;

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

// Makes the table hold exactly the count records of next, all in one
// transaction: a failure or a kill before the end leaves the file exactly as
// it was. The new records are merged with the old ones along key 0: a
// record already there is left alone, one that differs beside the same key
// is updated in place, the others are inserted or deleted, so importing a
// table again writes only what changed. lines: whether next gives CSV lines
// worth naming in a message.
bool WriteRecords(const std::string& root, const TableDef& table, std::size_t count,
                  const RecordSource& next, bool lines, std::string& error) {
    TableFile file;
    std::int16_t status = OpenTable(root, table, kOpenExclusive, file);
    if (status != kRmOk) {
        error = DataPath(root, table) + ": cannot open it alone (" + StatusText(status) +
                (status == kRmFileLocked ? ", in use" : "") + ")";
        return false;
    }
    status = Call(file, kOpBeginTransaction);
    std::string old, old_image, held;
    bool have_old = false;
    // The next old record along key 0 becomes current.
    const auto step = [&](std::int16_t op) {
        status = Call(file, op, &old);
        have_old = status == kRmOk;
        if (status == kRmEndOfFile) status = kRmOk;
        if (have_old) old_image = KeyZeroImage(table, old);
    };
    if (status == kRmOk) step(kOpGetFirst);
    const bool terminal = ::isatty(2) != 0;
    int shown = -1;
    std::size_t written = 0, line = 0;
    std::string record, image, previous, failure;
    for (; status == kRmOk; ++written) {
        if (!next(record, line, failure)) break;
        image = KeyZeroImage(table, record);
        if (written > 0 && image < previous) {
            failure = "the file changed while it was imported";
            break;
        }
        while (status == kRmOk && have_old && old_image < image) {
            status = Call(file, kOpDelete);
            if (status == kRmOk) step(kOpGetNext);
        }
        if (status != kRmOk) break;
        if (have_old && old_image == image) {
            if (old != record) status = Call(file, kOpUpdate, &record);
            if (status == kRmOk) step(kOpGetNext);
        } else {
            status = Call(file, kOpInsert, &record);
            // The new record is current now and sorts before the old one in hand,
            // after every other record written so far: the next record along the
            // key is that old one again.
            if (status == kRmOk && have_old) {
                held = old;
                step(kOpGetNext);
                if (status == kRmOk && (!have_old || old != held)) {
                    failure = "the records came back out of key order";
                }
            }
        }
        if (terminal && (written % 1024 == 0 || written + 1 == count)) {
            Progress(table.name, written + 1, count, shown);
        }
        std::swap(image, previous);
        if (!failure.empty()) break;
    }
    while (status == kRmOk && failure.empty() && have_old) {
        status = Call(file, kOpDelete);
        if (status == kRmOk) step(kOpGetNext);
    }
    if (status == kRmOk && failure.empty() && written != count) {
        failure = "the file changed while it was imported";
    }
    if (status == kRmOk && failure.empty()) status = Call(file, kOpEndTransaction);
    const bool ok = status == kRmOk && failure.empty();
    if (!ok) {
        Call(file, kOpAbortTransaction);
        if (!failure.empty()) {
            error = failure;
        } else {
            error = lines && status == kRmDuplicateKey ? "line " + std::to_string(line) + ": " : "";
            error += status == kRmDuplicateKey ? "duplicate key"
                                               : "record manager " + StatusText(status);
        }
        error += "; nothing was written";
    }
    CloseTable(file);
    return ok;
}

}  // namespace

bool ParseCsv(const TableDef& table, const std::string& csv, std::vector<std::string>& records,
              std::string& error) {
    std::stringbuf text(csv, std::ios::in);
    CsvRecords reader{table, {&text}};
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
    return WriteRecords(root, table, records.size(), next, false, error);
}

bool ImportTable(const std::string& root, const TableDef& table, const std::string& csv_path,
                 std::string& error) {
    // First pass: every row is checked, counted and its key compared with the
    // one before, and nothing is kept.
    std::ifstream in(csv_path, std::ios::binary);
    if (!in) {
        error = "cannot read " + csv_path;
        return false;
    }
    std::size_t count = 0, line = 0;
    bool in_order = true;
    std::string record, image, previous;
    {
        CsvRecords reader{table, {in.rdbuf()}};
        error.clear();
        while (reader.Next(record, line, error)) {
            image = KeyZeroImage(table, record);
            if (count++ > 0 && image < previous) in_order = false;
            std::swap(image, previous);
        }
        if (error.empty() && count == 0) {
            error = "line " + std::to_string(reader.rows.line) + ": no records after the header";
        }
        if (!error.empty()) {
            error = csv_path + ": " + error + "; nothing was written";
            return false;
        }
    }
    in.clear();
    if (!in.seekg(0)) {
        error = "cannot read " + csv_path + " a second time";
        return false;
    }
    CsvRecords reader{table, {in.rdbuf()}};
    auto with_path = [&](bool ok) {
        if (!ok) error = csv_path + ": " + error;
        return ok;
    };
    if (in_order) {
        // Rows in key order (as export writes them) are written as they are
        // read, in constant memory.
        const RecordSource next = [&](std::string& r, std::size_t& l, std::string& e) {
            return reader.Next(r, l, e);
        };
        return with_path(WriteRecords(root, table, count, next, true, error));
    }
    // Rows out of key order are read into memory and sorted.
    const std::size_t size = table.record_size;
    std::string records;
    std::vector<std::size_t> lines;
    records.reserve(count * size);
    lines.reserve(count);
    while (reader.Next(record, line, error)) {
        records += record;
        lines.push_back(line);
    }
    if (!error.empty() || lines.size() != count) {
        if (error.empty()) error = "the file changed while it was imported";
        error = csv_path + ": " + error + "; nothing was written";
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
    return with_path(WriteRecords(root, table, count, next, true, error));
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
    std::string record;
    for (status = Call(file, kOpGetFirst, &record); status == kRmOk;
         status = Call(file, kOpGetNext, &record)) {
        std::string line;
        for (const std::string& field : RecordToRow(table, record)) {
            line += (line.empty() ? "" : ",") + Quoted(field);
        }
        out << line << "\n";
    }
    CloseTable(file);
    if (status != kRmEndOfFile) {
        error = "reading stopped with " + StatusText(status);
        return false;
    }
    return static_cast<bool>(out);
}
