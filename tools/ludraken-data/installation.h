// Creating an installation and reaching its data files.
#pragma once

#include <cstdint>
#include <string>

#include "tables.h"

// The contents of Vesk.ini: the suite's user settings under the root.
std::string VeskIniText();

// Writes the program's own files under root (Vesk.ini; forms, language and
// help files go here too). False with a message in error on failure.
bool InstallProgramFiles(const std::string& root, std::string& error);

// Creates root, DADES/, ddf/ with the four dictionaries, the four data files
// (existing ones are kept) and the program's own files.
bool InitInstallation(const std::string& root, std::string& error);

// A data file opened through the record manager for the tool.
struct TableFile {
  char block[128] = {};
  const TableDef* table = nullptr;
};

// Opens the table's data file (mode: kOpenNormal or kOpenExclusive); the
// record manager's status.
std::int16_t OpenTable(const std::string& root, const TableDef& table, std::int8_t mode,
                       TableFile& file);
void CloseTable(TableFile& file);
