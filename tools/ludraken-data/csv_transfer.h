// CSV import and export of a table (UTF-8, header row, one record a row).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "table_writer.h"
#include "tables.h"

// The fields joined by commas, each quoted when it holds a comma, a quote,
// a line break or blanks at an end; no line end.
std::string CsvLine(const std::vector<std::string>& fields);

// Reads CSV text into records: the header must name the table's columns in
// order. False with "line L, column C: reason" when any row is bad.
bool ParseCsv(const TableDef& table, const std::string& csv, std::vector<std::string>& records,
              std::string& error);

// Writes the records of the CSV file into the table as mode says, all or
// nothing: a bad row, a file without records, a key refused by the mode or
// a failing write leaves the data file as it was. The file is read twice,
// first to check every row, then to write them, so its size does not
// matter; rows out of key order are sorted in memory before they are
// written. Programs reading the table meanwhile go on (see WriteRecords).
// On success, warnings holds what the enquiry would not show as meant
// (import_warnings.h). Progress on standard error when it is a terminal.
bool ImportTable(const std::string& root, const TableDef& table, const std::string& csv_path,
                 ImportMode mode, std::vector<std::string>& warnings, std::string& error);

// Writes the table in key 0 order as CSV.
bool ExportTable(const std::string& root, const TableDef& table, std::ostream& out,
                 std::string& error);

// Replaces the table's records by records, in one transaction; progress on
// standard error when it is a terminal.
bool ReplaceRecords(const std::string& root, const TableDef& table,
                    const std::vector<std::string>& records, std::string& error);
