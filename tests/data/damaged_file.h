// Data files damaged as a failing disk damages them: pages of the file
// overwritten with junk while the program was not running. A data file is
// an SQLite database; its page size is the big-endian 16-bit number at
// offset 16 of its first page (1 standing for 65536).
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>

namespace data_test {

// Overwrites every page from the middle of the file to its end with junk.
// The first pages (the schema, each table's root, the leaves written first)
// stay whole, so a file whose records were written in key order opens and
// lists its first records, and a scan meets the damage part-way.
inline void DamageSecondHalf(const std::filesystem::path& path) {
    std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
    char header[18] = {};
    file.read(header, sizeof header);
    std::uint32_t page =
        (static_cast<unsigned char>(header[16]) << 8) | static_cast<unsigned char>(header[17]);
    if (page == 1) page = 65536;
    const auto pages = static_cast<std::uint32_t>(std::filesystem::file_size(path) / page);
    std::string junk(page, '\0');
    for (std::uint32_t i = 0; i < page; ++i) junk[i] = static_cast<char>(0xA5 ^ (i * 7));
    for (std::uint32_t p = pages / 2; p < pages; ++p) {
        file.seekp(static_cast<std::streamoff>(p) * page);
        file.write(junk.data(), page);
    }
}

}  // namespace data_test
