// Writing a sequence of records into a table in one transaction, walking
// the new records and the old ones together along key 0.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>

#include "tables.h"

// What an import does with the records the table holds already.
enum class ImportMode {
    kReplace,  // the table ends up holding exactly the new records
    kMerge,    // a new record whose key 0 is in the table updates that record;
               // the others are inserted; the old records not met are kept
    kAppend,   // the new records are inserted; a key 0 already in the table
               // is refused
};

// "replace", "merge" or "append": the mode; false for any other name.
bool ImportModeNamed(const std::string& name, ImportMode& mode);

// Hands the records to write one at a time, in key 0 order (equal keys in
// their given order): false at the end (error empty) or on a failure (error
// set). line: the CSV line of the record, for messages.
using RecordSource =
    std::function<bool(std::string& record, std::size_t& line, std::string& error)>;

// How far an import has got, in percent (0 to 100): asked now and then for
// the progress bar.
using ProgressPercent = std::function<int()>;

// Draws the progress bar of what on standard error at percent, when it differs
// from shown (which it becomes); ends the line at 100. For terminals only.
void ShowProgress(const std::string& what, int percent, int& shown);

// Writes the records of next into the table as mode says, all in one
// transaction: a failure or a kill before the end, or next failing, leaves
// the file exactly as it was. The table is opened for writing beside the
// programs that read it (they see the old records until the commit);
// another writer makes it fail with a message saying so. Equal keys pair up
// in order: the first new record of a key with the first old one, and so
// on. Records equal to the old ones are not rewritten, so importing a table
// again writes only what changed. lines: whether next gives CSV lines worth
// naming in a message. Progress on standard error when it is a terminal.
bool WriteRecords(const std::string& root, const TableDef& table, ImportMode mode,
                  const RecordSource& next, bool lines, const ProgressPercent& percent,
                  std::string& error);
