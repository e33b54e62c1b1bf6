// Reading a table's CSV text: rows of fields from a stream in constant
// memory, the header checked against the table's columns, then one record
// a row. Fields are separated by "," or, in files whose header is separated
// by ";" (as spreadsheets save CSV where "," is the decimal point), by ";".
#pragma once

#include <cstddef>
#include <streambuf>
#include <string>
#include <vector>

#include "csv_fields.h"
#include "tables.h"

// The separator of a CSV text: ";" when its first line holds a ";" and no
// "," outside quotes, else ",". Reads the first line and puts the stream
// back at its start.
char DetectSeparator(std::streambuf* in);

// The rows of a CSV text read one at a time from a stream. Blank lines are
// skipped; a byte order mark before the header is dropped.
struct CsvRows {
    std::streambuf* in;
    char separator = ',';
    std::size_t line = 1;
    bool started = false;

    // The next row and the line it starts on; false at the end of the text
    // (error empty) or when a quoted field is not closed (error set).
    bool Next(std::vector<std::string>& fields, std::size_t& row_line, std::string& error);
};

// The records of a table's CSV text: the header row first, then one record
// a row.
struct CsvRecords {
    const TableDef& table;
    CsvRows rows;
    bool header_read = false;
    std::vector<std::string> fields = {};

    // The next record and its line; false at the end (error empty) or at the
    // first bad row (error "line L, column C (name): reason").
    bool Next(std::string& record, std::size_t& line, std::string& error);

  private:
    bool ReadHeader(std::size_t& line, std::string& error);
};
