#include "popups/calculator_tape_file.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <vector>

#include "app/item_reader.h"
#include "app/safe_files.h"
#include "app/session_config.h"

namespace {

// Lines end in CR LF. A file without any CR LF (edited on Linux) is split
// at LF. A lone CR or LF inside a line belongs to it: the last key text may
// be Enter itself.
std::vector<Text> SplitLines(const Text& content) {
    const Text end = content.find("\r\n") != Text::npos ? "\r\n" : "\n";
    std::vector<Text> lines;
    std::size_t start = 0;
    while (start < content.size()) {
        std::size_t stop = content.find(end, start);
        if (stop == Text::npos) stop = content.size();
        lines.push_back(content.substr(start, stop - start));
        start = stop + end.size();
    }
    return lines;
}

// The comma-separated fields of a line of numbers, and of the front of an
// entry line: the last field keeps the rest of the line, commas and all.
std::vector<Text> SplitFields(const Text& line, std::size_t most) {
    std::vector<Text> fields;
    std::size_t start = 0;
    while (fields.size() + 1 < most) {
        const std::size_t comma = line.find(',', start);
        if (comma == Text::npos) break;
        fields.push_back(line.substr(start, comma - start));
        start = comma + 1;
    }
    fields.push_back(line.substr(start));
    fields.resize(most);
    return fields;
}

double ReadValue(const Text& field) {
    const double value = LeadingNumber(field);
    return std::isfinite(value) ? value : 0.0;
}

std::int16_t ReadInteger(const Text& field, std::int16_t lowest, std::int16_t highest) {
    return std::clamp(RoundToInt16(LeadingNumber(field)), lowest, highest);
}

std::int16_t ReadFlag(const Text& field) {
    return RoundToInt16(LeadingNumber(field)) != 0 ? kTrue : kFalse;
}

// The text of a quoted field (or the field itself when it is not quoted).
Text Unquoted(const Text& field) {
    if (field.size() >= 2 && field.front() == '"' && field.back() == '"')
        return field.substr(1, field.size() - 2);
    return field;
}

// Line 3, "LastKeyText","PendingOperator". The key text may itself hold a
// quote or a comma, the operator never does, so the separator is the last
// "," in the line.
void ReadKeyLine(const Text& line, CalculatorState& state) {
    const std::size_t separator = line.rfind("\",\"");
    if (separator == Text::npos || separator == 0 || line.front() != '"') {
        state.LastKeyText = Unquoted(SplitFields(line, 2)[0]);
        return;
    }
    state.LastKeyText = line.substr(1, separator - 1);
    const Text pending = Unquoted("\"" + line.substr(separator + 3));
    if (pending == "+" || pending == "-" || pending == "*" || pending == "/")
        state.PendingOperator = pending;
}

TapeEntry ReadEntry(const Text& line) {
    const std::vector<Text> fields = SplitFields(line, 4);
    TapeEntry entry;
    entry.value = ReadValue(fields[0]);
    entry.decimal_flag = ReadFlag(fields[1]);
    entry.decimal_count = ReadInteger(fields[2], 0, kMostDecimals);
    const Text op = Unquoted(fields[3]);
    if (!op.empty() && static_cast<unsigned char>(op[0]) >= 32) entry.operator_char = op[0];
    return entry;
}

Text NumberText(double value) {
    char buffer[40];
    std::snprintf(buffer, sizeof buffer, "%.15g", value == 0 ? 0.0 : value);
    return buffer;
}

Text IntegerText(std::int16_t value) {
    return std::to_string(value);
}

}  // namespace

Text TapeFilePath() {
    return TerminalDir + "NUVCALC.TMP";
}

void ReadTapeFile(CalculatorState& state) {
    state = CalculatorState{};
    const Text path = TapeFilePath();
    Text content;
    const ReadOutcome outcome = ReadPrivateFile(path, kMaxTapeFileBytes, content);
    if (outcome == ReadOutcome::kMissing) {
        if (std::FILE* file = OpenPrivateFile(path, PrivateOpen::kCreate)) std::fclose(file);
        return;
    }
    // A file that is not the terminal's own, or far longer than any tape,
    // is not read: the calculator opens with the defaults.
    if (outcome != ReadOutcome::kRead) return;
    const std::vector<Text> lines = SplitLines(content);

    if (lines.size() >= 1) {
        const std::vector<Text> f = SplitFields(lines[0], 4);
        state.BoxLeft = ReadInteger(f[0], kLeftmostBox, kRightmostBox);
        state.TapeTop = ReadInteger(f[1], kHighestTapeTop, kNoTapeShown);
        state.EntryValue = ReadValue(f[2]);
        state.RunningTotal = ReadValue(f[3]);
    }
    if (lines.size() >= 2) {
        const std::vector<Text> f = SplitFields(lines[1], 4);
        state.ClearedFlag = ReadFlag(f[0]);
        state.EnteringFlag = ReadFlag(f[1]);
        state.DecimalFlag = ReadFlag(f[2]);
        state.DecimalCount = ReadInteger(f[3], 0, kMostDecimals);
    }
    if (lines.size() >= 3) ReadKeyLine(lines[2], state);
    // Lines beyond the 22nd entry are not part of the tape and are dropped.
    for (std::size_t k = 0; k < kTapeEntries && 3 + k < lines.size(); ++k)
        state.Tape[k] = ReadEntry(lines[3 + k]);
}

void WriteTapeFile(const CalculatorState& state) {
    Text content;
    content += IntegerText(state.BoxLeft) + "," + IntegerText(state.TapeTop) + "," +
               NumberText(state.EntryValue) + "," + NumberText(state.RunningTotal) + "\r\n";
    content += IntegerText(state.ClearedFlag) + "," + IntegerText(state.EnteringFlag) + "," +
               IntegerText(state.DecimalFlag) + "," + IntegerText(state.DecimalCount) + "\r\n";
    content += "\"" + state.LastKeyText + "\",\"" + state.PendingOperator + "\"\r\n";
    for (const TapeEntry& entry : state.Tape)
        content += NumberText(entry.value) + "," + IntegerText(entry.decimal_flag) + "," +
                   IntegerText(entry.decimal_count) + ",\"" + Text(1, entry.operator_char) +
                   "\"\r\n";

    ReplacePrivateFile(TapeFilePath(), content);
}
