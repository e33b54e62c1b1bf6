/*
 * Converts CSV fields into fixed-size binary records and back, column by column, as a TableDef
 * lays them out. RowToRecord first fills the record with blanks. For each column it tries
 * QuickField, which writes the common plain forms straight into place. If that fails, it checks
 * the field is UTF-8 and hands it to the matching Parse function, which accepts rarer forms and
 * words the reason. RecordToRow reads the same layout back into display texts, and KeyText uses it
 * to name a record by the columns of its first key.
 */
#include "csv_fields.h"

#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "app/packed_digits.h"
#include "code_page.h"
#include "format/dates.h"

namespace {

// The range of an amount: a 32-bit signed count of hundredths.
constexpr long long kLeastAmount = -2147483648LL;
// The range is shown to users as -21474836.48 to 21474836.47 euros.
constexpr long long kGreatestAmount = 2147483647LL;

// Checks that the text holds only digits and has between min and max characters, inclusive.
bool AllDigits(const std::string& text, std::size_t min, std::size_t max) {
    if (text.size() < min || text.size() > max) return false;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

bool IsNumber(const std::string& text) {
    // Passing the text's own size as max means any length of one or more digits is accepted.
    return AllDigits(text, 1, text.size());
}

// "0" for a text of zeros only.
std::string WithoutLeadingZeros(const std::string& digits) {
    const std::size_t first = digits.find_first_not_of('0');
    // For example, "0012" becomes "12" and "000" becomes "0".
    return first == std::string::npos ? "0" : digits.substr(first);
}

std::string ZeroPadded(const std::string& digits, std::size_t width) {
    // Callers must pass digits no longer than width, or the unsigned subtraction wraps. Every
    // caller checks the length first.
    return std::string(width - digits.size(), '0') + digits;
}

std::string Quoted(const std::string& text) {
    return "\"" + text + "\"";
}

std::string FormatAmountText(long long hundredths) {
    // This works on a long long, so even kLeastAmount negates without overflow. For example, -5
    // gives "-0.05".
    const long long a = hundredths < 0 ? -hundredths : hundredths;
    char text[32];
    std::snprintf(text, sizeof text, "%s%lld.%02lld", hundredths < 0 ? "-" : "", a / 100, a % 100);
    return text;
}

std::string Trimmed(std::string text) {
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
}

bool ParseOwnerCode(const std::string& field, std::string& packed, std::string& reason) {
    if (!AllDigits(field, 1, 4)) {
        reason = "a code is a number of 1 to 4 digits";
        return false;
    }
    // "7" is padded to "0007" before packing. "0000" is accepted and packs as code 0.
    packed = PackDigits(ZeroPadded(field, 4));
    return true;
}

// Estate and unit codes: the form field, the receipts screen and the browse
// show three digits, so a code of four would be shown as another one.
bool ParseShortCode(const std::string& field, std::string& packed, std::string& reason) {
    if (!IsNumber(field)) {
        reason = "an estate or unit code is a number from 1 to 999";
        return false;
    }
    // Any number of digits is accepted. For example, "00005" is too long for QuickField, but it
    // reduces to "5" here and is packed as 0005.
    const std::string digits = WithoutLeadingZeros(field);
    if (digits.size() > 3 || digits == "0") {
        reason = "code " + digits +
                 " is out of range: estate and unit codes go from 1 to 999, as the screens show "
                 "three digits";
        return false;
    }
    packed = PackDigits(ZeroPadded(digits, 4));
    return true;
}

bool ParseSeries(const std::string& field, std::string& packed, std::string& reason) {
    if (!AllDigits(field, 1, 2)) {
        reason = "a series is a number from 0 to 99";
        return false;
    }
    packed = PackDigits(ZeroPadded(field, 2));
    return true;
}

// A date the way spreadsheets of Catalan and Spanish locales write it.
bool LooksDayFirst(const std::string& field) {
    // For example, "15/03/2024" gives a = 2 and b = 5, with four characters after b, so it counts
    // as day-first. "2024/03/15" has a = 4 and does not.
    const std::size_t a = field.find_first_of("/-."), b = field.find_last_of("/-.");
    return a != std::string::npos && a != b && a <= 2 && field.size() - b - 1 == 4;
}

// Empty: no date (zero bytes). Otherwise YYYY-MM-DD naming a real day.
bool ParseDate(const std::string& field, std::size_t size, std::string& packed,
               std::string& reason) {
    if (field.empty()) {
        // An empty date fills the whole column with zero bytes. RecordToRow reads four zero bytes
        // back as an empty field.
        packed.assign(size, '\0');
        return true;
    }
    const std::string digits = field.size() == 10 && field[4] == '-' && field[7] == '-'
                                   ? field.substr(0, 4) + field.substr(5, 2) + field.substr(8, 2)
                                   : std::string();
    // Any field not in the exact YYYY-MM-DD shape ends up with empty digits, which fails here.
    if (!AllDigits(digits, 8, 8)) {
        reason = LooksDayFirst(field) ? "a date is YYYY-MM-DD (2024-01-31), year first"
                                      : "a date is YYYY-MM-DD";
        return false;
    }
    const int year = std::stoi(digits.substr(0, 4)), month = std::stoi(digits.substr(4, 2)),
              day = std::stoi(digits.substr(6, 2));
    if (year < 1) {
        reason = "year 0000 is out of range: years go from 0001 to 9999";
    } else if (month < 1 || month > 12) {
        reason = "month " + digits.substr(4, 2) + " is out of range: months go from 01 to 12";
    } else if (day < 1 || day > MonthLength(month, year)) {
        // The message names the month by the field's first seven characters, for example
        // "2023-02", together with that month's length as MonthLength gives it.
        reason = "day " + digits.substr(6, 2) + " is out of range for " + field.substr(0, 7) +
                 ", which has " + std::to_string(MonthLength(month, year)) + " days";
    } else {
        packed = PackDigits(digits);
        return true;
    }
    return false;
}

// Euros with an optional "-" and up to two decimals after the decimal point.
bool ParseAmount(const std::string& field, const FieldStyle& style, std::int32_t& hundredths,
                 std::string& reason) {
    // A lone "-" or an empty field leaves whole empty, and IsNumber then rejects it.
    const bool negative = !field.empty() && field[0] == '-';
    const std::string digits = negative ? field.substr(1) : field;
    // With decimal_comma set, the first "." or "," found splits the field. "1.234,56" therefore
    // splits at the "." and fails on the cents.
    const std::size_t point = digits.find_first_of(style.decimal_comma ? ".," : ".");
    const std::string whole = digits.substr(0, point);
    std::string cents = point == std::string::npos ? "" : digits.substr(point + 1);
    if (!IsNumber(whole) || (point != std::string::npos && !AllDigits(cents, 1, 2))) {
        reason = style.decimal_comma
                     ? "an amount is euros with at most 2 decimals after a \".\" or a \",\""
                     : "an amount is euros with at most 2 decimals after a \".\"";
        return false;
    }
    // One decimal means tenths, so "12,5" gives cents "50" and 1250 hundredths, or -1250 with a
    // leading "-".
    cents.resize(2, '0');
    const std::string euros = WithoutLeadingZeros(whole);
    // Eleven digits or more are out of range whatever they are.
    const long long magnitude =
        euros.size() > 10 ? kGreatestAmount * 10 : std::stoll(euros) * 100 + std::stoll(cents);
    const long long value = negative ? -magnitude : magnitude;
    if (value < kLeastAmount || value > kGreatestAmount) {
        reason = "the amount is out of range: amounts go from " + FormatAmountText(kLeastAmount) +
                 " to " + FormatAmountText(kGreatestAmount);
        return false;
    }
    hundredths = static_cast<std::int32_t>(value);
    return true;
}

bool ParseText(const std::string& field, std::size_t size, std::string& text, std::string& reason) {
    std::size_t bad = 0;
    if (!Utf8ToCp850(field, text, bad)) {
        // The byte number is 1-based. A control character is reported with this same message,
        // because Utf8ToCp850 refuses it as well.
        reason = "character at byte " + std::to_string(bad + 1) + " has no code page 850 form";
        return false;
    }
    // In code page 850 each character takes one byte, so this compares the count of characters
    // with the column size.
    if (text.size() > size) {
        reason =
            "text longer than " + std::to_string(size) + (size == 1 ? " character" : " characters");
        return false;
    }
    return true;
}

// The enquiry lists "P" and "D" only; other upper-case letters are states
// of the suite that it passes over.
bool ParseState(const std::string& field, char& state, std::string& reason) {
    const std::string listed = "the enquiry lists P (pending) and D (returned)";
    // Any upper-case letter is stored, not only P and D.
    if (field.size() == 1 && field[0] >= 'A' && field[0] <= 'Z') {
        state = field[0];
        return true;
    }
    if (field.size() == 1 && field[0] >= 'a' && field[0] <= 'z') {
        reason = "state " + Quoted(field) +
                 " is in lower case: a state is one upper-case letter; " + listed;
    } else {
        reason = "a state is one upper-case letter (A to Z); " + listed;
    }
    return false;
}

// The common forms of each kind of field written straight into the record
// without building texts: plain digits, ASCII text. False hands the field
// to the full parsing above, which also accepts the rarer forms and words
// the reason of a bad field.
std::uint8_t Digit(char c) {
    return static_cast<std::uint8_t>(c - '0');
}

bool DigitsOnly(const std::string& field) {
    for (char c : field) {
        if (c < '0' || c > '9') return false;
    }
    // An empty field is not a number here.
    return !field.empty();
}

// The value of one to four digits packed as four into two bytes.
void PackFour(unsigned value, char* out) {
    // For example, 1234 gives 128|12 and 128|34. The high bit is set on each pair.
    out[0] = static_cast<char>(128 | (value / 100));
    out[1] = static_cast<char>(128 | (value % 100));
}

bool QuickField(const Column& col, const std::string& field, const FieldStyle& style, char* out) {
    const std::size_t n = field.size();
    switch (col.kind) {
        case ColumnKind::kCode:
        case ColumnKind::kShortCode: {
            if (n < 1 || n > 4 || !DigitsOnly(field)) return false;
            unsigned value = 0;
            for (char c : field) value = value * 10 + Digit(c);
            // Values of 1000 and up cannot occur with four digits, but 0 and "0000" fall back to
            // ParseShortCode, which words the reason.
            if (col.kind == ColumnKind::kShortCode && (value < 1 || value > 999)) return false;
            PackFour(value, out);
            return true;
        }
        case ColumnKind::kSeries: {
            if (n < 1 || n > 2 || !DigitsOnly(field)) return false;
            out[0] = static_cast<char>(
                128 | (n == 1 ? Digit(field[0]) : Digit(field[0]) * 10 + Digit(field[1])));
            return true;
        }
        case ColumnKind::kDate: {
            if (n == 0) {
                // This gives the same all-zero result as ParseDate for an empty date.
                std::fill(out, out + col.size, '\0');
                return true;
            }
            if (n != 10 || field[4] != '-' || field[7] != '-') return false;
            for (std::size_t i : {0, 1, 2, 3, 5, 6, 8, 9}) {
                if (field[i] < '0' || field[i] > '9') return false;
            }
            const int century = Digit(field[0]) * 10 + Digit(field[1]);
            const int years = Digit(field[2]) * 10 + Digit(field[3]);
            const int month = Digit(field[5]) * 10 + Digit(field[6]);
            const int day = Digit(field[8]) * 10 + Digit(field[9]);
            const int year = century * 100 + years;
            if (year < 1 || month < 1 || month > 12 || day < 1 || day > MonthLength(month, year)) {
                return false;
            }
            // For example, 2024-03-15 is written as the bytes 128|20, 128|24, 128|3 and 128|15.
            for (int i = 0; const int v : {century, years, month, day}) {
                out[i++] = static_cast<char>(128 | v);
            }
            return true;
        }
        case ColumnKind::kAmount: {
            std::size_t i = n > 0 && field[0] == '-' ? 1 : 0;
            const bool negative = i == 1;
            long long euros = 0;
            std::size_t whole = 0;
            for (; i < n && field[i] >= '0' && field[i] <= '9'; ++i, ++whole) {
                // An eleventh whole digit, such as the leading zeros in "00000000001", is left to
                // ParseAmount, which strips leading zeros first.
                if (whole == 10) return false;
                euros = euros * 10 + Digit(field[i]);
            }
            if (whole == 0) return false;
            long long cents = 0;
            if (i < n) {
                if (field[i] != '.' && !(style.decimal_comma && field[i] == ',')) return false;
                const std::size_t decimals = n - i - 1;
                // A separator with no digit after it, or with three or more digits after it, is
                // handed on to ParseAmount for the reason.
                if (decimals < 1 || decimals > 2) return false;
                for (std::size_t k = i + 1; k < n; ++k) {
                    if (field[k] < '0' || field[k] > '9') return false;
                }
                cents = Digit(field[i + 1]) * 10 + (decimals == 2 ? Digit(field[i + 2]) : 0);
            }
            const long long magnitude = euros * 100 + cents;
            const long long value = negative ? -magnitude : magnitude;
            if (value < kLeastAmount || value > kGreatestAmount) return false;
            // The value is written as four bytes of two's complement, least significant byte
            // first. For example, 12.5 gives 1250 = 0x04E2, written as E2 04 00 00. ParseAmount's
            // result is written the same way in RowToRecord, and RecordToRow reads it back in that
            // order.
            const auto bits = static_cast<std::uint32_t>(static_cast<std::int32_t>(value));
            for (std::size_t b = 0; b < 4; ++b)
                out[b] = static_cast<char>((bits >> (8 * b)) & 0xFF);
            return true;
        }
        case ColumnKind::kState:
            if (n != 1 || field[0] < 'A' || field[0] > 'Z') return false;
            out[0] = field[0];
            return true;
        case ColumnKind::kText:
        case ColumnKind::kChar:
            // Printable ASCII is its own code page 850 form.
            if (n > col.size) return false;
            for (char c : field) {
                if (c < 0x20 || c > 0x7E) return false;
            }
            std::copy(field.begin(), field.end(), out);
            return true;
    }
    return false;
}

}  // namespace

bool RowToRecord(const TableDef& table, const std::vector<std::string>& fields, std::string& record,
                 std::size_t& bad_column, std::string& reason, const FieldStyle& style) {
    // Filling with blanks first pads every text column and any unused bytes of the record.
    record.assign(table.record_size, ' ');
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& col = table.columns[i];
        // fields must hold at least one entry per column, because the index is not checked.
        const std::string& field = fields[i];
        // This is set before each column, so on failure it names the column at fault, counting
        // from 1.
        bad_column = i + 1;
        if (QuickField(col, field, style, record.data() + col.offset)) continue;
        std::size_t bad = 0;
        // This check comes before the full parsing, so a file saved in another encoding gets one
        // clear reason instead of a per-kind message.
        if (!IsUtf8(field, bad)) {
            reason = "the file is not UTF-8 (byte " + std::to_string(bad + 1) +
                     " of this field); save it as UTF-8";
            return false;
        }
        std::string bytes;
        bool ok = true;
        switch (col.kind) {
            case ColumnKind::kCode:
                ok = ParseOwnerCode(field, bytes, reason);
                break;
            case ColumnKind::kShortCode:
                ok = ParseShortCode(field, bytes, reason);
                break;
            case ColumnKind::kSeries:
                ok = ParseSeries(field, bytes, reason);
                break;
            case ColumnKind::kDate:
                ok = ParseDate(field, col.size, bytes, reason);
                break;
            case ColumnKind::kAmount: {
                std::int32_t hundredths = 0;
                ok = ParseAmount(field, style, hundredths, reason);
                for (std::size_t b = 0; ok && b < 4; ++b) {
                    bytes += static_cast<char>((static_cast<std::uint32_t>(hundredths) >> (8 * b)) &
                                               0xFF);
                }
                break;
            }
            case ColumnKind::kState: {
                char state = ' ';
                ok = ParseState(field, state, reason);
                // bytes is set even when the state is refused, but the return below comes before
                // it is written into the record.
                bytes.assign(1, state);
                break;
            }
            case ColumnKind::kText:
            case ColumnKind::kChar:
                ok = ParseText(field, col.size, bytes, reason);
                break;
        }
        if (!ok) return false;
        // The replacement has the same length as the text it replaces, so the record keeps
        // record_size bytes.
        record.replace(col.offset, bytes.size(), bytes);
    }
    return true;
}

std::string CodeText(const std::string& packed) {
    // Leading zeros are stripped, so a packed 0007 is shown as "7" and 0000 as "0".
    return WithoutLeadingZeros(UnpackDigits(packed));
}

std::vector<std::string> RecordToRow(const TableDef& table, const std::string& record) {
    std::vector<std::string> row;
    for (const Column& col : table.columns) {
        const std::string bytes = record.substr(col.offset, col.size);
        switch (col.kind) {
            case ColumnKind::kCode:
            case ColumnKind::kShortCode:
            case ColumnKind::kSeries:
                row.push_back(CodeText(bytes));
                break;
            case ColumnKind::kDate: {
                // Four zero bytes are the empty date that ParseDate and QuickField write, so they
                // are read back as an empty field.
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
                // The bytes are read back least significant first, matching how RowToRecord writes
                // them, and reinterpreted as signed.
                for (int b = 3; b >= 0; --b) v = (v << 8) | static_cast<unsigned char>(bytes[b]);
                row.push_back(FormatAmountText(static_cast<std::int32_t>(v)));
                break;
            }
            case ColumnKind::kText:
            case ColumnKind::kChar:
            case ColumnKind::kState:
                row.push_back(Cp850TextToUtf8(Trimmed(bytes)));
                break;
        }
    }
    return row;
}

std::string KeyText(const TableDef& table, const std::string& record) {
    // Uses the table's first key; spec.keys must not be empty.
    const KeySpec& key = table.spec.keys[0];
    const std::vector<std::string> row = RecordToRow(table, record);
    std::string text;
    for (std::size_t i = 0; i < table.columns.size(); ++i) {
        const Column& col = table.columns[i];
        bool in_key = false;
        for (const KeySegment& s : key.segments) {
            // A column counts as part of the key when its offset falls inside any segment of that
            // key.
            in_key = in_key || (col.offset >= s.offset && col.offset < s.offset + s.length);
        }
        if (!in_key) continue;
        // Each key column becomes its name and value, joined to the others by ", ". An empty value
        // is shown as "(none)", for example "NAME (none)".
        text += (text.empty() ? "" : ", ") + std::string(col.name) + " " +
                (row[i].empty() ? "(none)" : row[i]);
    }
    return text;
}
