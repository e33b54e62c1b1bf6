/*
 * Copies the records of each table's local data file onto the data server named by the
 * installation's Vesk.ini. The work runs in three passes over the tables. First, with the record
 * server set empty, ReadDataFile reads each file into a TableData. Then, with the configured
 * server selected, CountOnServer makes each table if it is missing and counts its records. Last,
 * WriteOnServer inserts each table's records in position order inside one transaction.
 * SetRecordServer decides which store every later RecordCall reaches, so the passes must keep this
 * order.
 */
#include "migrate.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <vector>

#include "app/ini_reader.h"
#include "app/safe_files.h"
#include "app/session_config.h"
#include "installation.h"
#include "recman/record_manager.h"

namespace fs = std::filesystem;

namespace {

// The records of one data file in the order they were first inserted (their
// positions), and the file spec its table is made from.
struct TableData {
    const TableDef* table = nullptr;
    FileSpec spec;
    std::string records;                                         // one record_size slice each
    std::vector<std::pair<std::uint32_t, std::uint32_t>> order;  // position, slice
    // Set by CountOnServer; WriteOnServer recreates the table only when this is above zero.
    std::uint32_t server_count = 0;
};

struct Buffers {
    char data[kRmMaxRecordLength] = {};
    char key[256] = {};
};

// Each operation on an open table goes through its block with b's data and key buffers; the key
// length is always given as 255.
std::int16_t Call(TableFile& file, Buffers& b, std::int16_t op, std::uint32_t length) {
    return RecordCall(op, file.block, b.data, length, b.key, 255, 0);
}

std::string Status(std::int16_t status) {
    return StatusText(status) + (status == kRmFileLocked ? ", in use" : "");
}

std::uint32_t RecordCount(TableFile& file, Buffers& b, std::int16_t& status) {
    status = Call(file, b, kOpStat, sizeof b.data);
    std::uint32_t count = 0;
    // The stat reply holds the record count as four bytes at data[6..9], least significant first:
    // bytes 0x10 0x27 0x00 0x00 give 0x2710, that is 10000.
    for (int i = 3; i >= 0; --i) count = (count << 8) | static_cast<unsigned char>(b.data[6 + i]);
    return status == kRmOk ? count : 0;
}

// The installation's own dictionary ddf/<base>.xdf when it reads, else the
// tool's definition of the table.
FileSpec SpecOf(const std::string& root, const TableDef& table) {
    std::string bytes;
    FileSpec spec;
    if (ReadBoundedFile(DictionaryPath(root, table), kMaxWholeFileBytes, bytes) ==
            ReadOutcome::kRead &&
        bytes.size() >= 2) {
        // The dictionary starts with a two-byte little-endian length of the spec that follows:
        // 0x34 0x01 means 308 bytes from offset 2. A short file or a spec that fails to parse
        // falls back to the tool's own definition.
        const std::size_t n = static_cast<unsigned char>(bytes[0]) |
                              static_cast<std::size_t>(static_cast<unsigned char>(bytes[1])) << 8;
        if (bytes.size() >= 2 + n &&
            ParseFileSpec(bytes.data() + 2, static_cast<std::uint32_t>(n), spec) == kRmOk) {
            return spec;
        }
    }
    return table.spec;
}

bool ReadDataFile(const std::string& root, TableData& t, std::string& error) {
    const std::string path = DataPath(root, *t.table);
    t.spec = SpecOf(root, *t.table);
    // A missing file counts as an empty table; spec is already set, so the server table can still
    // be made from it.
    if (!fs::exists(path)) return true;
    TableFile file;
    std::int16_t status = OpenTable(root, *t.table, kOpenReadOnly, file);
    if (status != kRmOk) {
        error = path + ": cannot open it (" + Status(status) + ")";
        return false;
    }
    Buffers b;
    // The record length comes from the spec, which may be the dictionary's rather than the tool's.
    const std::uint32_t size = t.spec.record_length;
    for (status = Call(file, b, kOpGetFirst, sizeof b.data); status == kRmOk;
         status = Call(file, b, kOpGetNext, sizeof b.data)) {
        t.records.append(b.data, size);
        Buffers where;
        // A position that cannot be read ends the loop early; the count check below then reports
        // the shortfall.
        if (Call(file, where, kOpGetPosition, sizeof where.data) != kRmOk) break;
        std::uint32_t position = 0;
        // The position is the first four bytes of the reply, in host byte order.
        std::memcpy(&position, where.data, 4);
        // second indexes the record's slice in records, which is in read order.
        t.order.emplace_back(position, static_cast<std::uint32_t>(t.order.size()));
    }
    const std::uint32_t count = RecordCount(file, b, status);
    CloseTable(file);
    if (status != kRmOk || count != t.order.size()) {
        error = path + ": it holds " + std::to_string(count) + " records but " +
                std::to_string(t.order.size()) + " could be read";
        return false;
    }
    // Sorting by position puts the records back in the order they were first inserted.
    std::sort(t.order.begin(), t.order.end());
    return true;
}

std::int16_t CreateTable(const std::string& root, const TableData& t, std::int8_t mode) {
    std::string buffer = FileSpecBuffer(t.spec);
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    // Only length bytes are the spec; the rest is space padding up to the largest record.
    buffer.resize(kRmMaxRecordLength, ' ');
    std::string path = DataPath(root, *t.table);
    char block[128] = {};
    return RecordCall(kOpCreate, block, buffer.data(), length, path.data(),
                      static_cast<std::uint8_t>(std::min<std::size_t>(path.size(), 255)), mode);
}

// Makes the table on the server when it is missing and counts its records.
bool CountOnServer(const std::string& root, TableData& t, std::string& error) {
    // An existing table is kept, so kRmFileExists is not an error here.
    std::int16_t status = CreateTable(root, t, kCreateKeepExisting);
    if (status != kRmOk && status != kRmFileExists) {
        error = std::string(t.table->name) + ": cannot make its table (" + Status(status) + ")";
        return false;
    }
    TableFile file;
    status = OpenTable(root, *t.table, kOpenNormal, file);
    Buffers b;
    if (status == kRmOk) t.server_count = RecordCount(file, b, status);
    CloseTable(file);
    if (status != kRmOk) {
        error = std::string(t.table->name) + ": cannot read its table (" + Status(status) + ")";
    }
    return status == kRmOk;
}

bool WriteOnServer(const std::string& root, const TableData& t, bool replace, std::string& error) {
    const std::string name = t.table->name;
    std::int16_t status = kRmOk;
    if (replace && t.server_count > 0) {
        // Recreating the table empties it; a table that is already empty is written into as it is.
        status = CreateTable(root, t, kCreateReplace);
        if (status != kRmOk) {
            error = name + ": cannot replace its table (" + Status(status) + ")";
            return false;
        }
    }
    TableFile file;
    status = OpenTable(root, *t.table, kOpenExclusive, file);
    Buffers b;
    if (status == kRmOk) status = Call(file, b, kOpBeginTransaction, 0);
    const std::uint32_t size = t.spec.record_length;
    for (std::size_t i = 0; status == kRmOk && i < t.order.size(); ++i) {
        // Each record's bytes are found from its slice index: slice 3 with a 100-byte record
        // starts at byte 300.
        std::memcpy(b.data, t.records.data() + std::size_t{t.order[i].second} * size, size);
        status = Call(file, b, kOpInsert, size);
    }
    if (status == kRmOk) {
        status = Call(file, b, kOpEndTransaction, 0);
    } else {
        // Aborting undoes the inserts already made, so a failed table keeps what the server held
        // before.
        Call(file, b, kOpAbortTransaction, 0);
    }
    std::uint32_t count = 0;
    if (status == kRmOk) count = RecordCount(file, b, status);
    CloseTable(file);
    if (status != kRmOk) {
        error = name + ": " + Status(status) + "; nothing of this table was moved";
        return false;
    }
    // The count after commit must equal the number of records read from the file.
    if (count != t.order.size()) {
        error = name + ": the server holds " + std::to_string(count) + " records, the file " +
                std::to_string(t.order.size());
        return false;
    }
    return true;
}

}  // namespace

bool MigrateInstallation(const std::string& root, bool replace, std::ostream& report,
                         std::string& error) {
    const std::string vesk_ini = (fs::path(root) / "Vesk.ini").string();
    const std::string server = DataServerOf(vesk_ini);
    if (server.empty()) {
        error =
            vesk_ini + " names no data server ([Dades] Servidor=) and LUDRAKEN_DATABASE is unset";
        return false;
    }
    // Every file is read whole before the server is written, so that a file
    // that cannot be read moves nothing.
    std::vector<TableData> tables;
    // The reading pass runs with an empty server; the configured server and the schema from
    // [Dades] Esquema are set only after every file has been read.
    SetRecordServer("");
    for (const TableDef& table : Tables()) {
        tables.push_back({&table, {}, {}, {}, 0});
        if (!ReadDataFile(root, tables.back(), error)) return false;
    }
    SetRecordServer(server, ReadIniValue(vesk_ini, "Dades", "Esquema"));
    for (TableData& t : tables) {
        if (!CountOnServer(root, t, error)) return false;
        // Every table is checked before any is written, so a refusal leaves the server untouched.
        if (t.server_count > 0 && !replace) {
            error = std::string(t.table->name) + ": the server already holds " +
                    std::to_string(t.server_count) +
                    " records; nothing was moved (--replace replaces them)";
            return false;
        }
    }
    for (const TableData& t : tables) {
        if (!WriteOnServer(root, t, replace, error)) return false;
        // Each table is reported once it is written, so a later failure leaves the earlier tables
        // on the server.
        report << t.table->name << ": " << t.order.size() << " records\n";
    }
    return true;
}
