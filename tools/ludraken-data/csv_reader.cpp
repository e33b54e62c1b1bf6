#include "csv_reader.h"

#include <algorithm>
#include <exception>
#include <ios>

namespace {

using Traits = std::char_traits<char>;

// The longest first line looked at for its separator; a header is short.
constexpr std::size_t kHeaderScan = 64 * 1024;

}  // namespace

char DetectSeparator(std::streambuf* in) try {
    bool quoted = false, comma = false, semicolon = false;
    std::size_t n = 0;
    for (int c = in->sbumpc(); c != Traits::eof() && n < kHeaderScan; c = in->sbumpc(), ++n) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        comma = comma || c == ',';
        semicolon = semicolon || c == ';';
    }
    in->pubseekpos(0, std::ios::in);
    return semicolon && !comma ? ';' : ',';
} catch (const std::exception&) {
    // The reading of the rows meets the same failure and reports it.
    return ',';
}

bool CsvRows::Next(std::vector<std::string>& fields, std::size_t& row_line, std::string& error) {
    // A file stream throws when reading fails (an I/O error, a directory);
    // that is a bad file like any other.
    try {
        return ReadRow(fields, row_line, error);
    } catch (const std::exception& e) {
        error = "line " + std::to_string(line) + ": the file cannot be read (" + e.what() + ")";
        return false;
    }
}

bool CsvRows::ReadRow(std::vector<std::string>& fields, std::size_t& row_line, std::string& error) {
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
            error = "line 1, column 1: the file is not UTF-8; save it as UTF-8";
            return false;
        }
    }
    for (;;) {
        row_line = line;
        fields.assign(1, std::string());
        count = 1;
        // Fields past max_fields go through discarded, which holds one at
        // most and so no more than a row.
        std::string discarded;
        std::string* field = &fields.back();
        bool quoted = false, any = false;
        std::size_t bytes = 0;
        for (int c = in->sbumpc(); c != Traits::eof(); c = in->sbumpc()) {
            any = true;
            const bool line_end = !quoted && (c == '\n' || c == '\r');
            if (!line_end && ++bytes > kMaxCsvRowBytes) {
                error = "line " + std::to_string(row_line) + ": the row is longer than " +
                        std::to_string(kMaxCsvRowBytes) + " bytes; no row of a table is that long" +
                        (quoted ? " (is a quote not closed?)" : "");
                return false;
            }
            if (quoted) {
                if (c == '"' && in->sgetc() == '"') {
                    *field += '"';
                    in->sbumpc();
                    ++bytes;
                } else if (c == '"') {
                    quoted = false;
                } else {
                    if (c == '\n') ++line;
                    *field += static_cast<char>(c);
                }
                continue;
            }
            if (c == '"' && field->empty()) {
                quoted = true;
            } else if (c == separator) {
                if (max_fields == 0 || count < max_fields) {
                    fields.emplace_back();
                    field = &fields.back();
                } else {
                    discarded.clear();
                    field = &discarded;
                }
                ++count;
            } else if (c == '\r') {
                if (in->sgetc() == '\n') in->sbumpc();
                break;
            } else if (c == '\n') {
                break;
            } else {
                *field += static_cast<char>(c);
            }
        }
        if (quoted) {
            error = "line " + std::to_string(row_line) + ", column " + std::to_string(count) +
                    ": a quoted field is not closed";
            return false;
        }
        if (!any) return false;
        ++line;
        if (count == 1 && fields[0].empty()) continue;  // blank line
        return true;
    }
}

bool CsvRecords::ReadHeader(std::size_t& line, std::string& error) {
    // A row of more columns than the table has is bad whatever they hold.
    rows.max_fields = table.columns.size();
    if (!rows.Next(fields, line, error)) {
        if (error.empty()) error = "line 1: the file is empty: no header row";
        return false;
    }
    header_read = true;
    const std::size_t columns = table.columns.size();
    bool same = rows.count == columns;
    for (std::size_t i = 0; same && i < columns; ++i) same = fields[i] == table.columns[i].name;
    if (same) return true;
    std::string expected;
    for (const Column& col : table.columns) {
        expected += (expected.empty() ? "" : ",") + std::string(col.name);
    }
    error = "line " + std::to_string(line) + ": the header must be " + expected +
            " (fields separated by \",\", or all by \";\")";
    return false;
}

bool CsvRecords::Next(std::string& record, std::size_t& line, std::string& error) {
    if (!header_read && !ReadHeader(line, error)) return false;
    if (!rows.Next(fields, line, error)) return false;
    const std::size_t columns = table.columns.size();
    if (rows.count != columns) {
        // The first column too many, or the first one missing.
        error = "line " + std::to_string(line) + ", column " +
                std::to_string(std::min(rows.count, columns) + 1) + ": " +
                std::to_string(rows.count) + " columns, " + std::to_string(columns) + " expected";
        return false;
    }
    std::string reason;
    std::size_t column = 0;
    FieldStyle style;
    style.decimal_comma = rows.separator == ';';
    if (!RowToRecord(table, fields, record, column, reason, style)) {
        error = "line " + std::to_string(line) + ", column " + std::to_string(column) + " (" +
                table.columns[column - 1].name + "): " + reason;
        return false;
    }
    return true;
}
