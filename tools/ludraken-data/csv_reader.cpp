/*
 * Splits CSV text from a stream into rows of fields and turns each row into a table record.
 * DetectSeparator looks at the first line and goes back to the start. CsvRows then reads byte by
 * byte, counting lines even inside quoted line breaks. CsvRecords checks the header once, then
 * hands each later row to RowToRecord, with decimal commas when the separator is ";". Errors carry
 * the line and the 1-based column.
 */
#include "csv_reader.h"

#include <algorithm>
#include <ios>

namespace {

using Traits = std::char_traits<char>;

// The longest first line looked at for its separator; a header is short.
constexpr std::size_t kHeaderScan = 64 * 1024;

}  // namespace

char DetectSeparator(std::streambuf* in) {
    bool quoted = false, comma = false, semicolon = false;
    std::size_t n = 0;
    // A doubled quote toggles twice and so stays quoted; the scan ends at the first line end
    // outside quotes, or after kHeaderScan bytes.
    for (int c = in->sbumpc(); c != Traits::eof() && n < kHeaderScan; c = in->sbumpc(), ++n) {
        if (c == '"') quoted = !quoted;
        if (quoted) continue;
        if (c == '\n' || c == '\r') break;
        comma = comma || c == ',';
        semicolon = semicolon || c == ';';
    }
    // CsvRows must read the header again from its first byte, so the bytes taken here are given
    // back.
    in->pubseekpos(0, std::ios::in);
    // Example: "a;b" gives ';', "a;b,c" gives ',', and a header with neither gives ','.
    return semicolon && !comma ? ';' : ',';
}

bool CsvRows::Next(std::vector<std::string>& fields, std::size_t& row_line, std::string& error) {
    if (!started) {
        started = true;
        // A byte order mark, as some spreadsheets write it, is no part of the
        // header.
        static const char bom[] = "\xEF\xBB\xBF";
        std::size_t matched = 0;
        // sgetc only peeks, so a first byte that is not part of the mark stays in the stream.
        while (matched < 3 && in->sgetc() == Traits::to_int_type(bom[matched])) {
            in->sbumpc();
            ++matched;
        }
        // One or two of the three mark bytes means the text starts with bytes that are not valid
        // UTF-8.
        if (matched != 0 && matched != 3) {
            error = "line 1, column 1: the file is not UTF-8; save it as UTF-8";
            return false;
        }
    }
    for (;;) {
        row_line = line;
        // Each row starts as one empty field, so an empty line yields a single empty field, which
        // the blank-line check skips.
        fields.assign(1, std::string());
        bool quoted = false, any = false;
        for (int c = in->sbumpc(); c != Traits::eof(); c = in->sbumpc()) {
            any = true;
            if (quoted) {
                // Inside quotes, "" stands for one quote; a lone quote closes the field, and any
                // text after it up to the separator is appended unquoted.
                if (c == '"' && in->sgetc() == '"') {
                    fields.back() += '"';
                    in->sbumpc();
                } else if (c == '"') {
                    quoted = false;
                } else {
                    // A line break inside quotes belongs to the field, but it still advances line
                    // so later rows report where they really start.
                    if (c == '\n') ++line;
                    fields.back() += static_cast<char>(c);
                }
                continue;
            }
            // A quote opens a quoted field only at a field's start; elsewhere it is kept as a
            // plain character.
            if (c == '"' && fields.back().empty()) {
                quoted = true;
            } else if (c == separator) {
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
        // No byte was read before eof: the end of the text, with error left empty.
        if (!any) return false;
        ++line;
        if (fields.size() == 1 && fields[0].empty()) continue;  // blank line
        return true;
    }
}

bool CsvRecords::ReadHeader(std::size_t& line, std::string& error) {
    if (!rows.Next(fields, line, error)) {
        // CsvRows sets error only for an unclosed quote, so an empty error here means the text
        // held no row.
        if (error.empty()) error = "line 1: the file is empty: no header row";
        return false;
    }
    header_read = true;
    const std::size_t columns = table.columns.size();
    bool same = fields.size() == columns;
    // Names must match exactly and in order, with case and spaces counted.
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
    FieldStyle style;
    // A ";" file is taken to write amounts with "," as the decimal point.
    style.decimal_comma = rows.separator == ';';
    // column comes back 1-based, hence column - 1 to find its name.
    if (!RowToRecord(table, fields, record, column, reason, style)) {
        error = "line " + std::to_string(line) + ", column " + std::to_string(column) + " (" +
                table.columns[column - 1].name + "): " + reason;
        return false;
    }
    return true;
}
