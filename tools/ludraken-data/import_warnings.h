// Warnings about imported records the enquiry would not show as the
// installer meant: receipts of an estate that is not in the estates table,
// estates whose owner is not in the owners table, receipts in states the
// enquiry does not list, a name choice "p" that is not "P". They do not
// stop an import: an office may load its tables in any order.
#pragma once

#include <cstddef>
#include <map>
#include <string>
#include <vector>

#include "tables.h"

class ImportWarnings {
  public:
    explicit ImportWarnings(const TableDef& table);

    // Notes a record that passed every check, with its CSV line.
    void Note(const std::string& record, std::size_t line);

    // The warnings, each a line of text; reads the table that the noted
    // records refer to under root.
    std::vector<std::string> Report(const std::string& root) const;

  private:
    // The records that refer to one code of the other table.
    struct References {
        std::size_t count = 0;
        std::vector<std::size_t> lines;  // the first few
    };

    const TableDef& table_;
    bool receipts_ = false, estates_ = false;  // the table imported
    const TableDef* referred_ = nullptr;       // estates for receipts, owners for estates
    std::size_t reference_offset_ = 0;
    std::map<std::string, References> references_;  // by packed code
    std::size_t unlisted_states_ = 0;
    References lower_case_choices_;
};
