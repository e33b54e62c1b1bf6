// One CSV row and one record of a table: each field checked and written
// into its place in the record, and read back as the text export writes.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tables.h"

// How the fields of a file are written beside the table's own rules.
struct FieldStyle {
    // Amounts may use "," as their decimal point (files separated by ";",
    // as spreadsheets save them where "," is the decimal point).
    bool decimal_comma = false;
};

// The record for one row of text fields (as many as the table has columns).
// False with the column number (1-based) and the reason when a field is bad;
// the reason names the real cause (a field that is not UTF-8, a day out of
// range for its month, an amount out of range with the range, ...).
bool RowToRecord(const TableDef& table, const std::vector<std::string>& fields, std::string& record,
                 std::size_t& bad_column, std::string& reason, const FieldStyle& style = {});

// The text fields of a record, as RowToRecord reads them back.
std::vector<std::string> RecordToRow(const TableDef& table, const std::string& record);

// The values of the record's key 0 columns, as a person reads them:
// "estate 1, unit 2, date 2024-01-31, series 1".
std::string KeyText(const TableDef& table, const std::string& record);

// The code a packed code field holds, as export writes it ("12").
std::string CodeText(const std::string& packed);
