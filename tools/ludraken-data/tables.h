// The four tables of an installation as the tool sees them: their data and
// dictionary files, their key specifications and their CSV columns.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "recman/file_spec.h"

enum class ColumnKind {
    kCode,       // owner code: number of up to 4 digits, packed in 2 bytes
    kShortCode,  // estate or unit code: 1..999 (the screens show three
                 // digits), packed as four digits in 2 bytes
    kText,       // blank-padded code page 850 text
    kChar,       // one character (empty: blank)
    kState,      // one upper-case letter: P pending, D returned, others unlisted
    kDate,       // YYYY-MM-DD, packed yyyymmdd in 4 bytes
    kSeries,     // number 0..99, packed in 1 byte
    kAmount,     // euros with "." and up to 2 decimals, int32 hundredths
};

struct Column {
    const char* name;
    ColumnKind kind;
    std::size_t offset;
    std::size_t size;
};

struct TableDef {
    const char* name;  // owners, estates, units, receipts
    const char* base;  // PropietV ...
    std::size_t record_size;
    std::vector<Column> columns;
    FileSpec spec;  // with the installation's owner name
};

const std::vector<TableDef>& Tables();

// The table of that name; nullptr when there is none.
const TableDef* FindTable(const std::string& name);

// ROOT/DADES/<base>.dat and ROOT/ddf/<base>.xdf.
std::string DataPath(const std::string& root, const TableDef& table);
std::string DictionaryPath(const std::string& root, const TableDef& table);

// The sort image of a record's key 0: bytes that compare as the record
// manager orders the key.
std::string KeyZeroImage(const TableDef& table, const std::string& record);

// The same image written to image (key 0's length), from a whole record,
// without making texts: the import computes it for every row.
void KeyZeroImageInto(const TableDef& table, const char* record, char* image);
