// Property: the data tool reads any CSV text for any of its four tables
// without a crash: either records of the table's record size, or a message
// naming the line. Every record read turns back into a row that reads as
// the same record, and the records written out again as CSV (header, fields
// quoted where needed) read back as the same records (round trip). Memory
// stays within the engine's limits (-rss_limit_mb in scripts/fuzz.sh).
//
// Input: one byte picking the table (owners, estates, units, receipts),
// then the CSV text.
#include <cstdint>
#include <string>
#include <vector>

#include "csv_fields.h"
#include "csv_transfer.h"
#include "fuzz_support.h"
#include "tables.h"

namespace {

std::string CsvField(const std::string& field) {
    if (field.find_first_of(",\"\r\n") == std::string::npos) return field;
    std::string quoted = "\"";
    for (char c : field) {
        if (c == '"') quoted += '"';
        quoted += c;
    }
    return quoted + "\"";
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzz::InputReader input(data, size);
    const std::vector<TableDef>& tables = Tables();
    const TableDef& table = tables[input.Byte() % tables.size()];
    const std::string csv = input.Rest();

    std::vector<std::string> records;
    std::string error;
    const bool read = ParseCsv(table, csv, records, error);
    if (!read) {
        FUZZ_CHECK(error.rfind("line ", 0) == 0, "a message without its line: " + error);
        return 0;
    }
    FUZZ_CHECK(error.empty(), "a message on success: " + error);

    std::string written;
    for (const Column& column : table.columns)
        written += (written.empty() ? "" : ",") + std::string(column.name);
    written += "\r\n";
    for (const std::string& record : records) {
        FUZZ_CHECK(record.size() == table.record_size, "record size");
        const std::vector<std::string> row = RecordToRow(table, record);
        FUZZ_CHECK(row.size() == table.columns.size(), "row size");
        std::string again, reason;
        std::size_t column = 0;
        FUZZ_CHECK(RowToRecord(table, row, again, column, reason) && again == record,
                   "a record's row does not read back (column " + std::to_string(column) + ": " +
                       reason + ")");
        for (std::size_t i = 0; i < row.size(); ++i)
            written += (i == 0 ? "" : ",") + CsvField(row[i]);
        written += "\r\n";
    }
    std::vector<std::string> records_again;
    FUZZ_CHECK(ParseCsv(table, written, records_again, error) && records_again == records,
               "the CSV written from the records does not read back: " + error);
    return 0;
}
