// What the benchmarks of the receipts screen and of the storages share: the
// receipts they fill a data file with, a record manager call with its own
// buffers, and opening and creating a data file of one key.
#pragma once

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

#include "app/packed_digits.h"
#include "data/record_layouts.h"
#include "recman/file_spec.h"
#include "recman/record_manager.h"

namespace bench {

// Receipt n of a file whose estate 1 holds the first `big` receipts
// (thousands of pages); estates 2 on hold 2,000 each. One receipt in ten is
// in a state the enquiry does not list.
inline std::string Receipt(std::uint32_t n, std::uint32_t big) {
    namespace rec = layout::receipt;
    std::string bytes(rec::kSize, ' ');
    const std::uint32_t estate = n < big ? 1 : (n - big) / 2000 + 2;
    char digits[16];
    std::snprintf(digits, sizeof digits, "%04u", estate % 10000);
    bytes.replace(rec::kEstate, 2, PackDigits(digits));
    std::snprintf(digits, sizeof digits, "%04u", (n / 24) % 9999 + 1);
    bytes.replace(rec::kUnit, 2, PackDigits(digits));
    std::snprintf(digits, sizeof digits, "%04u%02u%02u", 2000 + n % 24, n % 12 + 1, n % 28 + 1);
    bytes.replace(rec::kDate, 4, PackDigits(digits));
    bytes.replace(rec::kSeries, 1, PackDigits("01"));
    const std::int32_t amount = static_cast<std::int32_t>(n % 250000) - 1000;
    std::memcpy(&bytes[rec::kAmount], &amount, 4);
    bytes[rec::kState] = n % 10 == 9 ? 'X' : n % 7 == 0 ? 'D' : 'P';
    return bytes;
}

struct Engine {
    char block[128] = {};
    char data[1536] = {};
    char key[256] = {};
    std::int16_t Call(std::int16_t op, std::uint32_t length = 1536) {
        return RecordCall(op, block, data, length, key, 255, 0);
    }
};

// Opens the data file at path with the programs' owner name.
inline std::int16_t OpenPath(Engine& e, const std::string& path, std::int8_t mode) {
    const std::string owner = std::string(layout::kDataOwner) + '\0';
    std::memcpy(e.data, owner.data(), owner.size());
    std::memcpy(e.key, path.c_str(), path.size() + 1);
    std::uint32_t length = static_cast<std::uint32_t>(owner.size());
    return RecordCall(kOpOpen, e.block, e.data, length, e.key,
                      static_cast<std::uint8_t>(path.size()), mode);
}

// Creates (or replaces) the data file at path: records of record_length
// bytes, one key over the first key_length bytes.
inline std::int16_t CreatePath(const std::string& path, std::uint16_t record_length,
                               std::uint16_t key_length, bool duplicates) {
    FileSpec spec;
    spec.record_length = record_length;
    spec.page_size = 4096;
    spec.owner = layout::kDataOwner;
    KeySpec key;
    key.segments.push_back(
        {0, key_length, static_cast<std::uint16_t>(duplicates ? kSegDuplicates : 0)});
    key.length = key_length;
    key.duplicates = duplicates;
    spec.keys.push_back(key);
    std::string buffer = FileSpecBuffer(spec);
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    buffer.resize(1536, ' ');
    Engine e;
    std::string name = path;
    return RecordCall(kOpCreate, e.block, buffer.data(), length, name.data(),
                      static_cast<std::uint8_t>(name.size()), kCreateReplace);
}

}  // namespace bench
