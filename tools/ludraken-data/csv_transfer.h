// CSV import and export of a table (UTF-8, header row, one record a row).
#pragma once

#include <cstdint>
#include <ostream>
#include <streambuf>
#include <string>
#include <vector>

#include "record_sort.h"
#include "table_writer.h"
#include "tables.h"

// The fields joined by commas, each quoted when it holds a comma, a quote,
// a line break or blanks at an end; no line end.
std::string CsvLine(const std::vector<std::string>& fields);

// Reads CSV text into records: the header must name the table's columns in
// order. False with "line L, column C: reason" when any row is bad.
bool ParseCsv(const TableDef& table, const std::string& csv, std::vector<std::string>& records,
              std::string& error);

// What an import may be told beyond its file: where and in how much memory
// rows out of key order are sorted (an empty scratch directory: the
// installation's data directory, DADES).
struct ImportOptions {
    SortOptions sort;
};

// Writes the records of the CSV file into the table as mode says, all or
// nothing: a bad row, a file without records, a key refused by the mode, a
// failing write or a kill leaves the data file as it was. The file is read
// once: rows in key order (as export writes them) are written as they are
// read, in one transaction that a bad row anywhere rolls back; rows out of
// key order are sorted in runs of bounded memory on disk and merged. Only a
// file whose order breaks after more rows than one run holds is read a
// second time, to be sorted. Programs reading the table meanwhile go on
// (see WriteRecords). On success, warnings holds what the enquiry would not
// show as meant (import_warnings.h). Progress on standard error when it is
// a terminal.
bool ImportTable(const std::string& root, const TableDef& table, const std::string& csv_path,
                 ImportMode mode, std::vector<std::string>& warnings, std::string& error,
                 const ImportOptions& options = {});

// The same from CSV text in a stream that can be set back to its start;
// size: its length in bytes, for the progress bar (0 when unknown). Errors
// do not name the file.
bool ImportCsv(const std::string& root, const TableDef& table, std::streambuf* csv,
               std::uint64_t size, ImportMode mode, const ImportOptions& options,
               std::vector<std::string>& warnings, std::string& error);

// Writes the table in key 0 order as CSV.
bool ExportTable(const std::string& root, const TableDef& table, std::ostream& out,
                 std::string& error);

// Replaces the table's records by records, in one transaction; progress on
// standard error when it is a terminal.
bool ReplaceRecords(const std::string& root, const TableDef& table,
                    const std::vector<std::string>& records, std::string& error);
