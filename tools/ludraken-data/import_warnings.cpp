/*
 * Gathers facts during an import about records that passed their checks but that the enquiry would
 * show differently than expected, and turns them into warning lines at the end. The caller calls
 * Note once per accepted record with its CSV line, then calls Report once. Note tallies references
 * by packed code to the other table (estates for receipts, owners for estates), receipts in states
 * other than P and D, and estates whose name choice is a lower-case p. Report reads every code of
 * the referred table and warns about codes not found, earliest line first, then about the other
 * two tallies. For units and owners Note records nothing.
 */
#include "import_warnings.h"

#include <algorithm>
#include <set>

#include "csv_fields.h"
#include "data/record_layouts.h"
#include "installation.h"
#include "recman/record_manager.h"

namespace {

// Lines named in one warning, and codes warned about one by one; the rest
// are counted.
constexpr std::size_t kLinesShown = 5;
constexpr std::size_t kCodesShown = 10;

// "line 5", "lines 5 and 9", "lines 5, 6, 7, 8, 9 and 32 more".
std::string LinesText(std::size_t count, const std::vector<std::size_t>& lines) {
    std::string text = count == 1 ? "line " : "lines ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const bool last = i + 1 == lines.size() && count == lines.size();
        text += (i == 0 ? "" : last ? " and " : ", ") + std::to_string(lines[i]);
    }
    if (count > lines.size()) text += " and " + std::to_string(count - lines.size()) + " more";
    return text;
}

// "1 receipt", "37 receipts" for the plural name "receipts".
std::string Counted(std::size_t count, const std::string& plural) {
    // The singular form is made by dropping the plural's last letter.
    return std::to_string(count) + " " +
           (count == 1 ? plural.substr(0, plural.size() - 1) : plural);
}

// The key 0 codes (packed, 2 bytes at offset 0) of every record of a table;
// false when it cannot be read.
bool ReadCodes(const std::string& root, const TableDef& table, std::set<std::string>& codes) {
    // Walks the table from first to last record. The loop stops on any status other than ok, and
    // only end of file counts as a complete read.
    TableFile file;
    if (OpenTable(root, table, kOpenReadOnly, file) != kRmOk) return false;
    char data[kRmMaxRecordLength];
    char key[256] = {};
    std::uint32_t length = sizeof data;
    // The key buffer is 256 bytes while 255 is passed as its length, leaving room for a
    // terminator.
    std::int16_t status = RecordCall(kOpGetFirst, file.block, data, length, key, 255, 0);
    while (status == kRmOk) {
        codes.insert(std::string(data, 2));
        length = sizeof data;
        status = RecordCall(kOpGetNext, file.block, data, length, key, 255, 0);
    }
    CloseTable(file);
    return status == kRmEndOfFile;
}

}  // namespace

// Only the table's name chooses what is checked. Any table other than receipts and estates gets no
// referred table, so Note records nothing for it.
ImportWarnings::ImportWarnings(const TableDef& table)
    : table_(table),
      receipts_(std::string(table.name) == "receipts"),
      estates_(std::string(table.name) == "estates") {
    if (receipts_) {
        referred_ = FindTable("estates");
        reference_offset_ = layout::receipt::kEstate;
    } else if (estates_) {
        referred_ = FindTable("owners");
        reference_offset_ = layout::estate::kOwner;
    }
}

void ImportWarnings::Note(const std::string& record, std::size_t line) {
    // Counts every record but keeps only the first kLinesShown lines, so the memory per code stays
    // small however long the file is.
    const auto note = [line](References& refs) {
        if (refs.lines.size() < kLinesShown) refs.lines.push_back(line);
        ++refs.count;
    };
    // operator[] creates the entry the first time a code is seen, and that first call stores its
    // line.
    if (referred_ != nullptr) note(references_[record.substr(reference_offset_, 2)]);
    if (receipts_) {
        const char state = record[layout::receipt::kState];
        if (state != 'P' && state != 'D') ++unlisted_states_;
    } else if (estates_ && record[layout::estate::kNameChoice] == 'p') {
        note(lower_case_choices_);
    }
}

std::vector<std::string> ImportWarnings::Report(const std::string& root) const {
    std::vector<std::string> warnings;
    if (referred_ != nullptr && !references_.empty()) {
        std::set<std::string> present;
        std::vector<std::pair<std::string, const References*>> missing;
        // If the referred table cannot be read, one warning says so and missing stays empty, so no
        // per-code warnings follow.
        if (!ReadCodes(root, *referred_, present)) {
            warnings.push_back("cannot read the " + std::string(referred_->name) +
                               " table to check the codes of the " + table_.name + " against it");
        } else {
            for (const auto& [code, refs] : references_) {
                if (present.count(code) == 0) missing.emplace_back(code, &refs);
            }
        }
        // Every entry has a first line, because note stores it when the entry is created. Sorting
        // by it puts the warnings in file order.
        std::sort(missing.begin(), missing.end(), [](const auto& a, const auto& b) {
            return a.second->lines.front() < b.second->lines.front();
        });
        const std::string what = receipts_ ? "estate" : "owner";
        // At most kCodesShown codes are named one by one. With 14 missing codes, 10 warnings
        // follow plus "and 4 more estates ...".
        for (std::size_t i = 0; i < missing.size() && i < kCodesShown; ++i) {
            const References& refs = *missing[i].second;
            warnings.push_back(
                "line " + std::to_string(refs.lines.front()) + ": " + what + " " +
                CodeText(missing[i].first) + " is not in the " + referred_->name + " table (" +
                Counted(refs.count, table_.name) + ", " + LinesText(refs.count, refs.lines) +
                "); " +
                (receipts_ ? "the enquiry shows its receipts once the estate is imported"
                           : "an estate whose name_choice is P shows a blank name until the owner "
                             "is imported"));
        }
        if (missing.size() > kCodesShown) {
            warnings.push_back("and " + std::to_string(missing.size() - kCodesShown) + " more " +
                               what + "s that are not in the " + referred_->name + " table");
        }
    }
    // The enquiry passes over receipts in other states, so their total is reported in one line.
    if (unlisted_states_ > 0) {
        warnings.push_back(std::to_string(unlisted_states_) +
                           (unlisted_states_ == 1 ? " receipt is" : " receipts are") +
                           " in a state other than P and D: the enquiry lists P (pending) and D "
                           "(returned) only");
    }
    if (lower_case_choices_.count > 0) {
        warnings.push_back("line " + std::to_string(lower_case_choices_.lines.front()) +
                           ": name_choice \"p\" is not \"P\": only \"P\" shows the owner's name (" +
                           LinesText(lower_case_choices_.count, lower_case_choices_.lines) + ")");
    }
    return warnings;
}
