#include "csv_transfer.h"

#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <fstream>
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
  if (record != nullptr && op == kOpInsert) {
    std::memcpy(data, record->data(), record->size());
    length = static_cast<std::uint32_t>(record->size());
  }
  const std::int16_t status = RecordCall(op, file.block, data, length, key, 255, 0);
  if (record != nullptr && op != kOpInsert && (status == 0 || status == kRmDataBufferTooShort)) {
    record->assign(data, length);
  }
  return status;
}

}  // namespace

bool RowToRecord(const TableDef& table, const std::vector<std::string>& fields,
                 std::string& record, std::size_t& bad_column, std::string& reason) {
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
            !AllDigits(field.substr(0, 4) + field.substr(5, 2) + field.substr(8, 2), 8, 8) ||
            !ValidDate(std::stoi(field.substr(0, 4)), std::stoi(field.substr(5, 2)),
                       std::stoi(field.substr(8, 2)))) {
          reason = "a date is YYYY-MM-DD";
          return false;
        }
        record.replace(col.offset, col.size,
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
          record[col.offset + b] = static_cast<char>((static_cast<std::uint32_t>(hundredths) >> (8 * b)) & 0xFF);
        }
        break;
      }
      case ColumnKind::kText:
      case ColumnKind::kChar: {
        std::string text;
        std::size_t bad = 0;
        if (!Utf8ToCp850(field, text, bad)) {
          reason = "character at byte " + std::to_string(bad + 1) + " has no code page 850 form";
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
      case ColumnKind::kChar: row.push_back(Cp850ToUtf8(Trimmed(bytes))); break;
    }
  }
  return row;
}

bool ParseCsv(const TableDef& table, const std::string& csv, std::vector<std::string>& records,
              std::string& error, std::vector<std::size_t>& lines) {
  records.clear();
  lines.clear();
  std::size_t line = 1, i = 0;
  bool header = true;
  while (i < csv.size()) {
    const std::size_t row_line = line;
    std::vector<std::string> fields(1);
    bool quoted_field = false;
    for (;;) {
      if (i >= csv.size()) break;
      const char c = csv[i];
      if (quoted_field) {
        if (c == '"' && i + 1 < csv.size() && csv[i + 1] == '"') {
          fields.back() += '"';
          i += 2;
        } else if (c == '"') {
          quoted_field = false;
          ++i;
        } else {
          if (c == '\n') ++line;
          fields.back() += c;
          ++i;
        }
        continue;
      }
      if (c == '"' && fields.back().empty()) {
        quoted_field = true;
        ++i;
      } else if (c == ',') {
        fields.emplace_back();
        ++i;
      } else if (c == '\r' && i + 1 < csv.size() && csv[i + 1] == '\n') {
        i += 2;
        break;
      } else if (c == '\n') {
        ++i;
        break;
      } else {
        fields.back() += c;
        ++i;
      }
    }
    ++line;
    if (quoted_field) {
      error = "line " + std::to_string(row_line) + ": a quoted field is not closed";
      return false;
    }
    if (fields.size() == 1 && fields[0].empty()) continue;  // blank line
    if (header) {
      header = false;
      std::string expected;
      for (const Column& col : table.columns) expected += (expected.empty() ? "" : ",") + std::string(col.name);
      std::string got;
      for (const std::string& f : fields) got += (got.empty() ? "" : ",") + f;
      if (got != expected) {
        error = "line " + std::to_string(row_line) + ": the header must be " + expected;
        return false;
      }
      continue;
    }
    if (fields.size() != table.columns.size()) {
      error = "line " + std::to_string(row_line) + ": " + std::to_string(fields.size()) +
              " columns, " + std::to_string(table.columns.size()) + " expected";
      return false;
    }
    std::string record, reason;
    std::size_t column = 0;
    if (!RowToRecord(table, fields, record, column, reason)) {
      error = "line " + std::to_string(row_line) + ", column " + std::to_string(column) + " (" +
              table.columns[column - 1].name + "): " + reason;
      return false;
    }
    records.push_back(std::move(record));
    lines.push_back(row_line);
  }
  if (header) {
    error = "the file is empty: no header row";
    return false;
  }
  return true;
}

bool ParseCsv(const TableDef& table, const std::string& csv, std::vector<std::string>& records,
              std::string& error) {
  std::vector<std::size_t> lines;
  return ParseCsv(table, csv, records, error, lines);
}

bool ReplaceRecords(const std::string& root, const TableDef& table,
                    const std::vector<std::string>& records, const std::vector<std::size_t>& lines,
                    std::string& error) {
  TableFile file;
  std::int16_t status = OpenTable(root, table, kOpenExclusive, file);
  if (status != kRmOk) {
    error = DataPath(root, table) + ": cannot open it alone (status " + std::to_string(status) +
            (status == kRmFileLocked ? ", in use" : "") + ")";
    return false;
  }
  status = Call(file, kOpBeginTransaction);
  // Everything goes in one transaction: a failure or a kill before the end
  // leaves the file exactly as it was.
  std::string scratch;
  while (status == kRmOk && (status = Call(file, kOpGetFirst, &scratch)) == kRmOk) {
    status = Call(file, kOpDelete);
  }
  if (status == kRmEndOfFile) status = kRmOk;
  const bool terminal = ::isatty(2) != 0;
  int shown = -1;
  std::size_t failed = 0;
  for (std::size_t n = 0; status == kRmOk && n < records.size(); ++n) {
    std::string record = records[n];
    status = Call(file, kOpInsert, &record);
    if (status != kRmOk) failed = n;
    if (terminal && (n % 1024 == 0 || n + 1 == records.size())) {
      Progress(table.name, n + 1, records.size(), shown);
    }
  }
  if (status == kRmOk) status = Call(file, kOpEndTransaction);
  if (status != kRmOk) {
    Call(file, kOpAbortTransaction);
    error = failed < lines.size() ? "line " + std::to_string(lines[failed]) + ": " : "";
    error += status == kRmDuplicateKey ? "duplicate key"
                                       : "record manager status " + std::to_string(status);
    error += "; nothing was written";
  }
  CloseTable(file);
  return status == kRmOk;
}

bool ImportTable(const std::string& root, const TableDef& table, const std::string& csv_path,
                 std::string& error) {
  std::ifstream in(csv_path, std::ios::binary);
  if (!in) {
    error = "cannot read " + csv_path;
    return false;
  }
  std::stringstream buffer;
  buffer << in.rdbuf();
  std::vector<std::string> records;
  std::vector<std::size_t> lines;
  if (!ParseCsv(table, buffer.str(), records, error, lines)) {
    error = csv_path + ": " + error + "; nothing was written";
    return false;
  }
  return ReplaceRecords(root, table, records, lines, error);
}

bool ExportTable(const std::string& root, const TableDef& table, std::ostream& out,
                 std::string& error) {
  TableFile file;
  std::int16_t status = OpenTable(root, table, kOpenNormal, file);
  if (status != kRmOk) {
    error = DataPath(root, table) + ": cannot open it (status " + std::to_string(status) + ")";
    return false;
  }
  std::string header;
  for (const Column& col : table.columns) header += (header.empty() ? "" : ",") + std::string(col.name);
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
    error = "reading stopped with status " + std::to_string(status);
    return false;
  }
  return static_cast<bool>(out);
}
