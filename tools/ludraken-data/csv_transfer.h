// CSV import and export of a table (UTF-8, header row, one record a row).
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "tables.h"

// The record for one row of text fields (as many as the table has columns).
// False with the column number (1-based) and the reason when a field is bad.
bool RowToRecord(const TableDef& table, const std::vector<std::string>& fields, std::string& record,
                 std::size_t& bad_column, std::string& reason);

// The text fields of a record, as RowToRecord reads them back.
std::vector<std::string> RecordToRow(const TableDef& table, const std::string& record);

// The fields joined by commas, each quoted when it holds a comma, a quote,
// a line break or blanks at an end; no line end.
std::string CsvLine(const std::vector<std::string>& fields);

// Reads CSV text into records: the header must name the table's columns in
// order. False with "line L, column C: reason" when any row is bad.
bool ParseCsv(const TableDef& table, const std::string& csv, std::vector<std::string>& records,
              std::string& error);

// Replaces the table's records by those of the CSV file, all or nothing: a
// bad row, a file without records or a failing write leaves the data file as
// it was. The file is read twice, first to check every row, then to write
// them, so its size does not matter; rows out of key order are sorted in
// memory before they are written. Progress on standard error when it is a
// terminal.
bool ImportTable(const std::string& root, const TableDef& table, const std::string& csv_path,
                 std::string& error);

// Writes the table in key 0 order as CSV.
bool ExportTable(const std::string& root, const TableDef& table, std::ostream& out,
                 std::string& error);

// Replaces the table's records by records, in one transaction; progress on
// standard error when it is a terminal.
bool ReplaceRecords(const std::string& root, const TableDef& table,
                    const std::vector<std::string>& records, std::string& error);
