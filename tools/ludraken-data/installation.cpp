#include "installation.h"

#include <cstring>
#include <filesystem>
#include <fstream>

#include "data/record_layouts.h"
#include "recman/record_manager.h"

namespace fs = std::filesystem;

std::string VeskIniText() {
  return "[Usuari]\r\n"
         "Idioma=CAT\r\n"
         "DecCaracter=\",\"\r\n"
         "MilCaracter=\".\"\r\n"
         "DatCaracter=\"/\"\r\n"
         "DatOrdre=DMA\r\n";
}

bool InstallProgramFiles(const std::string& root, std::string& error) {
  std::ofstream ini(fs::path(root) / "Vesk.ini", std::ios::binary | std::ios::trunc);
  ini << VeskIniText();
  if (!ini) {
    error = "cannot write " + (fs::path(root) / "Vesk.ini").string();
    return false;
  }
  return true;
}

bool InitInstallation(const std::string& root, std::string& error) {
  std::error_code ec;
  fs::create_directories(fs::path(root) / "DADES", ec);
  if (!ec) fs::create_directories(fs::path(root) / "ddf", ec);
  if (ec) {
    error = "cannot create the directories under " + root + ": " + ec.message();
    return false;
  }
  for (const TableDef& table : Tables()) {
    // The dictionary: a 16-bit length, then the Create buffer.
    const std::string buffer = FileSpecBuffer(table.spec);
    std::string dictionary(2, '\0');
    dictionary[0] = static_cast<char>(buffer.size() & 0xFF);
    dictionary[1] = static_cast<char>(buffer.size() >> 8);
    dictionary += buffer;
    std::ofstream out(DictionaryPath(root, table), std::ios::binary | std::ios::trunc);
    out << dictionary;
    if (!out) {
      error = "cannot write " + DictionaryPath(root, table);
      return false;
    }
    std::string data = buffer;
    data.resize(kRmMaxRecordLength, ' ');
    std::uint32_t length = static_cast<std::uint32_t>(buffer.size());
    std::string path = DataPath(root, table);
    char block[128] = {};
    const std::int16_t status =
        RecordCall(kOpCreate, block, data.data(), length, path.data(),
                   static_cast<std::uint8_t>(std::min<std::size_t>(path.size(), 255)),
                   kCreateKeepExisting);
    if (status != kRmOk && status != kRmFileExists) {
      error = "cannot create " + path + " (status " + std::to_string(status) + ")";
      return false;
    }
  }
  return InstallProgramFiles(root, error);
}

std::int16_t OpenTable(const std::string& root, const TableDef& table, std::int8_t mode,
                       TableFile& file) {
  std::string owner = std::string(layout::kDataOwner) + '\0';
  std::uint32_t length = static_cast<std::uint32_t>(owner.size());
  std::string path = DataPath(root, table);
  if (path.size() > 255) return kRmInvalidFileName;
  path += '\0';
  file.table = &table;
  std::memset(file.block, 0, sizeof file.block);
  return RecordCall(kOpOpen, file.block, owner.data(), length, path.data(),
                    static_cast<std::uint8_t>(path.size() - 1), mode);
}

void CloseTable(TableFile& file) {
  std::uint32_t length = 0;
  RecordCall(kOpClose, file.block, nullptr, length, nullptr, 0, 0);
}
